#include "launcher/tests/crash_sweep/crash_sweep.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "common/platform/env.h"
#include "launcher/tests/crash_sweep/descendants.h"
#include "update/integrity/integrity_check.h"
#include "update/trust/owner_keys.h"

namespace zenk::launcher::testing {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kOld = "1.1.18";
constexpr std::string_view kNew = "2.0.0";
constexpr int kMostStarts = 3;
// One attempt per start: the worker's two installer runs.
constexpr std::uint64_t kMostRunsPerStart = 2;
// A start whose processes are still running after this long is taken for a
// loop. An honest start ends in seconds: two installer runs and the worker's
// pause between them, on a loaded machine too.
constexpr std::chrono::seconds kSettleLimit{90};
// The line of the refusal text that every refusal has.
constexpr std::string_view kRefusalLine = "Zenk Browser's files were changed or are missing";
constexpr std::string_view kDamageLine = "added: setup-damage.tmp";

std::uint64_t count_of(const std::string& text, std::string_view what) {
  std::uint64_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::uint64_t number_after(const std::string& text, std::string_view key) {
  const auto at = text.find(key);
  if (at == std::string::npos) return 0;
  return std::strtoull(text.c_str() + at + key.size(), nullptr, 10);
}

std::string one_line(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\t') c = ' ';
  }
  return text;
}

}  // namespace

std::string describe(const Observation& seen) {
  return seen.version + (seen.intact ? " intact" : " damaged") + (seen.pending ? ", staged" : "");
}

void CrashSweepTest::prepare(const Scenario& scenario) {
  std::error_code ec;
  for (const auto& folder : {install(), local(), temp()}) fs::remove_all(folder, ec);
  fs::create_directories(local());
  fs::create_directories(temp());
  make_installation(install(), std::string(kOld));
  write_text(install() + "/engine/omni.ja", "engine data of 1.1.18");
  sign_manifest(install(), std::string(kOld));
  const std::string staged = stage_update(std::string(kNew), std::string(scenario.plan));
  write_text(staged + ".release/engine/omni.ja", "engine data of 2.0.0");
  write_text(staged + ".release/engine/new-in-2.dll", "part of 2.0.0");
  sign_manifest(staged + ".release", std::string(kNew));
}

Observation CrashSweepTest::observe() const {
  Observation seen;
  // A shortage of memory or handles here is the test machine's, not a
  // state of the installation: it shows in the label and fails the point.
  const auto version = update::installed_version(install());
  seen.version = version ? *version : "(" + version.error().display_text() + ")";
  const auto report = update::verify_install(install(), update::owner_keys());
  seen.intact = report && report->empty();
  if (!report) {
    seen.problem = report.error().display_text();
  } else if (!report->empty()) {
    seen.problem = report->front();
  }
  seen.pending = fs::exists(update_folder() + "/pending.json");
  seen.attempts = number_after(read_text(update_folder() + "/attempts.json"), "\"attempts\":");
  return seen;
}

std::uint64_t CrashSweepTest::take_engine_starts() {
  const std::uint64_t starts = count_of(read_text(engine() + ".calls"), "end\n");
  std::error_code ec;
  fs::remove(engine() + ".calls", ec);
  return starts;
}

std::uint64_t CrashSweepTest::installer_runs() const {
  return number_after("n" + read_text(installer() + ".runs"), "n");
}

void CrashSweepTest::SetUp() {
  LauncherTest::SetUp();
  ASSERT_TRUE(adopt_orphans());
  // The leak checker of a sanitizer build cannot work in a traced process
  // and makes it exit with 1 (the fake installer's "failure"); the options
  // that come later win.
  const std::string asan = platform::get_env("ASAN_OPTIONS").value_or("");
  env_.set("ASAN_OPTIONS", asan + (asan.empty() ? "" : ":") + "detect_leaks=0");
}

void CrashSweepTest::kill_leftovers() {
  // A loop starts new processes while the old ones are killed, and the
  // children of a killed one become ours: repeat until none is left.
  for (int round = 0; round < 500; ++round) {
    if (reap_children()) return;
    for (const auto& child : live_children()) kill_process(child.id);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ADD_FAILURE() << "processes started from " << root() << " keep running";
}

bool CrashSweepTest::settle(std::chrono::seconds limit, std::uint64_t runs_before,
                            std::uint64_t most_installer_runs) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (reap_children()) return true;
    for (const auto& child : live_children()) {
      // Not ours to wait for: the worker's self-delete command, which
      // sleeps before it removes the worker's copy (the next worker, or the
      // next crash point's fresh folders, clear that copy anyway).
      if (!generic_separators(child.path).starts_with(root() + "/")) kill_process(child.id);
    }
    if (installer_runs() > runs_before + most_installer_runs ||
        std::chrono::steady_clock::now() >= deadline) {
      kill_leftovers();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

CrashSweepTest::StartSeen CrashSweepTest::normal_start() {
  StartSeen seen;
  const std::uint64_t runs = installer_runs();
  seen.exit_code = run({}).exit_code;
  seen.settled_in_time = settle(kSettleLimit, runs, kMostRunsPerStart);
  // The worker's relaunch writes to the same standard error as the start.
  seen.message = read_text(root() + "/run.err");
  seen.engine_starts = take_engine_starts();
  seen.installer_runs = installer_runs() - runs;
  return seen;
}

std::uint64_t CrashSweepTest::calls_of_one_update(const Scenario& scenario) {
  prepare(scenario);
  std::vector<std::string> args = {"--victim", "zenk-updater-"};
  if (scenario.with_installer) args.insert(args.end(), {"--also", "zenk-setup.exe"});
  args.insert(args.end(), {"--at", "0", "--", launcher()});
  const RunResult traced = run(args, ZENK_KILL_AT_SYSCALL);
  EXPECT_TRUE(settle(kSettleLimit, 0, kMostRunsPerStart)) << "the update did not end";
  if (scenario.damage) {
    const Observation seen = observe();
    EXPECT_NE(read_text(root() + "/run.err").find(kDamageLine), std::string::npos);
    EXPECT_EQ(describe(seen), "2.0.0 damaged, staged");
  } else {
    EXPECT_EQ(take_engine_starts(), 1u);
    EXPECT_EQ(describe(observe()), "2.0.0 intact");
  }
  EXPECT_TRUE(traced.out.starts_with("ended after ")) << traced.out << traced.err;
  return number_after(traced.out, "ended after ");
}

PointResult CrashSweepTest::crash_point(const Scenario& scenario, std::uint64_t at) {
  prepare(scenario);
  PointResult result;
  result.at = at;
  std::vector<std::string> args = {"--victim", "zenk-updater-"};
  if (scenario.with_installer) args.insert(args.end(), {"--also", "zenk-setup.exe"});
  args.insert(args.end(), {"--at", std::to_string(at), "--", launcher()});
  const RunResult traced = run(args, ZENK_KILL_AT_SYSCALL);
  EXPECT_EQ(traced.exit_code, 0) << traced.err;
  const bool killed = traced.out.starts_with("killed at ");
  // What the killed run started goes on to its end first: the installer,
  // when only the worker was killed, or the relaunch of a late kill.
  const bool first_settled = settle(kSettleLimit, 0, kMostRunsPerStart);
  const std::uint64_t engines_before = take_engine_starts();
  const Observation left = observe();
  result.after_kill = (killed ? "" : "not killed (the run made fewer calls): ") + describe(left) +
                      (engines_before > 0 ? ", engine started" : "");
  if (!first_settled) {
    result.fault = true;
    result.outcome = "loop in the killed run";
    return result;
  }

  std::string trail;
  for (int start = 1; start <= kMostStarts; ++start) {
    const StartSeen seen = normal_start();
    const Observation now = observe();
    const bool refused = seen.message.find(kRefusalLine) != std::string::npos;
    trail += "start " + std::to_string(start) + ": exit " + std::to_string(seen.exit_code) +
             ", engine " + std::to_string(seen.engine_starts) + ", installer runs " +
             std::to_string(seen.installer_runs) + ", then " + describe(now) +
             (now.problem.empty() ? "" : " (" + now.problem + ")") + ", attempts " +
             std::to_string(now.attempts) +
             (seen.message.empty() ? "" : ", said: " + one_line(seen.message)) + "; ";
    const auto fault = [&](std::string outcome) {
      result.fault = true;
      result.outcome = std::move(outcome);
      result.detail = trail;
      return result;
    };
    if (!seen.settled_in_time) return fault("loop: the start did not come to an end");
    if (seen.installer_runs > kMostRunsPerStart) return fault("loop: more than one attempt");
    if (seen.engine_starts > 1) return fault("engine started twice by one start");
    if (seen.engine_starts == 1 && !now.intact) return fault("engine started when damaged");
    if (refused && now.intact) return fault("refused an intact installation");
    if (refused && !(scenario.damage && seen.message.find(kDamageLine) != std::string::npos)) {
      return fault("refused damage the release mends");
    }
    if (!refused && seen.message.find_first_not_of(" \n") != std::string::npos) {
      return fault("showed another message");
    }
    if (!refused && seen.engine_starts == 0) return fault("neither engine nor message");
    if (!now.pending && now.version != kNew) return fault("pending.json lost");

    const std::string after = " after " + std::to_string(start) + " start" +
                              (start == 1 ? "" : "s");
    result.detail = trail;
    if (refused) {
      result.outcome = "refusal showing the damage" + after;
      return result;
    }
    if (now.version == kNew && (!now.pending || now.attempts >= 3)) {
      result.outcome = "engine at 2.0.0" + after;
      return result;
    }
    if (now.version == kOld && now.pending && now.attempts >= 3) {
      result.outcome = "engine at 1.1.18, attempts used up" + after;
      return result;
    }
    if (start == kMostStarts) {
      result.outcome = "engine at " + now.version + ", not settled" + after;
      result.fault = now.version == kNew;  // a staged file left for nothing
      result.detail = trail;
      return result;
    }
  }
  return result;
}

void CrashSweepTest::sweep(const Scenario& scenario, std::uint64_t calls, std::uint64_t stride) {
  // ZENK_CRASH_SWEEP_SHARD "i/n" runs the i-th of n interleaved parts, so a
  // script can run a whole sweep on several cores; ZENK_CRASH_SWEEP_LOG
  // names a file that gets one line per crash point.
  std::uint64_t shard = 0;
  std::uint64_t shards = 1;
  if (const auto text = platform::get_env("ZENK_CRASH_SWEEP_SHARD")) {
    shard = std::strtoull(text->c_str(), nullptr, 10);
    shards = std::max<std::uint64_t>(1, number_after(*text, "/"));
  }
  const auto log_path = platform::get_env("ZENK_CRASH_SWEEP_LOG");
  // ZENK_CRASH_SWEEP_AT=N runs that crash point alone and prints its trail.
  if (const auto only = platform::get_env("ZENK_CRASH_SWEEP_AT")) {
    const PointResult point = crash_point(scenario, std::strtoull(only->c_str(), nullptr, 10));
    std::cout << scenario.name << " crash point " << point.at << ": " << point.outcome
              << "\n  after the kill: " << point.after_kill << "\n  " << point.detail << "\n";
    EXPECT_FALSE(point.fault);
    return;
  }
  std::map<std::string, std::uint64_t> table;
  std::uint64_t points = 0;
  std::uint64_t index = 0;
  // A few points past the end: the count drifts a little from run to run
  // (the process list that the worker reads grows and shrinks).
  for (std::uint64_t at = 1 + (stride / 2); at <= calls + 8; at += stride, ++index) {
    if (index % shards != shard) continue;
    const PointResult point = crash_point(scenario, at);
    ++points;
    ++table[point.after_kill + "\t" + point.outcome + (point.fault ? "\tFAULT" : "")];
    if (point.fault) {
      ADD_FAILURE() << scenario.name << " crash point " << at << ": " << point.outcome
                    << "\n  after the kill: " << point.after_kill << "\n  " << point.detail;
    }
    if (log_path) {
      std::ofstream(*log_path, std::ios::app)
          << scenario.name << "\t" << at << "\t" << point.after_kill << "\t" << point.outcome
          << "\t" << (point.fault ? "FAULT" : "ok") << "\t" << point.detail << "\n";
    }
  }
  std::cout << scenario.name << ": " << calls << " system calls in one update, " << points
            << " crash points run (every " << stride << ")\n";
  for (const auto& [row, count] : table) std::cout << "  " << count << "\t" << row << "\n";
}

}  // namespace zenk::launcher::testing
