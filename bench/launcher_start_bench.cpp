// The launcher's start on a small installation beside the start and exit of
// a trivial statically linked C program, through the same runner and pipes.
//
// Beside the wall time of a run, each side's CPU time (user and system, from
// the exit records of the processes it waited for) is counted: the
// launcher's threads show there, not in the wall time.
//
// The launcher runs in its verification mode ("--zenk-verify-install"): the
// process start, the manifest's signature check, the walk and the hashing of
// every file, which is the whole of a normal start but the engine launch.
// (A normal start with the fake engine cannot repeat: the engine's record of
// its start is a new file inside the installation, which the next check
// would refuse.) The installation is the test-flavour launcher, the fake
// engine as engine/zenk.exe and 30 files of 1 KiB to 600 KiB, about
// 13 MiB in all, signed with the test key. The launcher is copied without
// its debug information, as it ships.
//
// A third line sets the launcher's start against its floor, what the rules
// leave a verification that no work could save, as integrity_bench does
// for the large installation: the trivial program's start, one walk of the
// installation, one opening of its manifest (read, signature checked,
// parsed) in this process, and the installation's bytes hashed at one
// core's rate of mapping, hashing and unmapping its largest file times the
// check's workers. The parts are benchmarks of this run too, interleaved
// with the others, each taken as the median of its repetitions.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include "bench/bench_line.h"
#include "bench/map_hash_unmap.h"
#include "bench/pair_reporter.h"
#include "bench/run_timing.h"
#include "bench/synthetic_install.h"
#include "common/platform/path.h"
#include "common/platform/temp_folder.h"
#include "common/platform/whole_file.h"
#include "testing/core/captured_run.h"
#include "update/integrity/integrity_check.h"
#include "update/integrity/integrity_hash.h"
#include "update/integrity/integrity_walk.h"
#include "update/trust/envelope.h"
#include "update/trust/owner_keys.h"

namespace {

namespace fs = std::filesystem;

// Set by main.
std::string g_launcher;  // the installed launcher
std::string g_folder;    // the installation
std::string g_largest;   // its largest file

// The user and system time of this process's waited-for children so far.
double children_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The CPU time of the runs, per iteration, as the counter "cpu".
class ChildCpu {
 public:
  explicit ChildCpu(benchmark::State& state) : state_(state), start_(children_cpu_seconds()) {}
  ~ChildCpu() {
    state_.counters["cpu"] =
        benchmark::Counter(children_cpu_seconds() - start_, benchmark::Counter::kAvgIterations);
  }
  ChildCpu(const ChildCpu&) = delete;
  ChildCpu& operator=(const ChildCpu&) = delete;

 private:
  benchmark::State& state_;
  const double start_;
};

void BM_TrivialStaticProgram(benchmark::State& state) {
  ChildCpu cpu(state);
  for (auto _ : state) {
    auto run = zenk::testing::run_captured(ZENK_TRIVIAL_PROGRAM, {}, "");
    if (!run || run->exit_code != 0) state.SkipWithError("the trivial program failed");
  }
}
BENCHMARK(BM_TrivialStaticProgram)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_LauncherVerifiesSmallInstallation(benchmark::State& state) {
  ChildCpu cpu(state);
  for (auto _ : state) {
    auto run = zenk::testing::run_captured(g_launcher, {"--zenk-verify-install"}, "");
    if (!run || run->exit_code != 0 || !run->output.empty()) {
      state.SkipWithError("the installation did not verify");
    }
  }
}
BENCHMARK(BM_LauncherVerifiesSmallInstallation)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The floor's parts, in this process.

void BM_InstallWalk(benchmark::State& state) {
  for (auto _ : state) {
    if (!zenk::update::list_install_files(g_folder)) state.SkipWithError("the walk failed");
  }
}
BENCHMARK(BM_InstallWalk)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The check opens its manifest in a function of the integrity library's own,
// which only verify_install and installed_version call. installed_version
// is that opening (the read, the crypto set-up, the signature check and the
// payload's parse) and a comparison of two version texts, nothing more, so
// it stands for the manifest's part of the check; main has made sure that
// the manifest verifies under these keys, so every call goes the whole way.
// The crypto libraries' set-up is done by the first call only: the floor
// leaves it out and is, if anything, low.
void BM_ManifestOpen(benchmark::State& state) {
  for (auto _ : state) {
    if (!zenk::update::installed_version(g_folder))
      state.SkipWithError("no memory for the manifest");
  }
}
BENCHMARK(BM_ManifestOpen)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_MapHashUnmapLargest(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto hashed = zenk::bench::map_hash_unmap(g_largest);
    if (!hashed) state.SkipWithError("the largest file cannot be mapped");
    bytes = hashed.value_or(0);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_MapHashUnmapLargest)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The pair's lines, then the launcher's start against its floor.
class FloorReporter : public zenk::bench::PairReporter {
 public:
  FloorReporter(std::string what, std::uintmax_t install_bytes, unsigned workers)
      : PairReporter("BM_LauncherVerifiesSmallInstallation", "BM_TrivialStaticProgram", what,
                     "trivial static program", "<= 2"),
        what_(std::move(what)),
        install_bytes_(static_cast<double>(install_bytes)),
        workers_(workers) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    PairReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
      const std::string& name = run.run_name.function_name;
      seconds_[name].push_back(run.real_accumulated_time / static_cast<double>(run.iterations));
      if (const auto bytes = run.counters.find("bytes"); bytes != run.counters.end()) {
        largest_bytes_ = bytes->second.value;
      }
    }
  }

  void Finalize() override {
    PairReporter::Finalize();
    const double launcher = median_of("BM_LauncherVerifiesSmallInstallation");
    const double start = median_of("BM_TrivialStaticProgram");
    const double walk = median_of("BM_InstallWalk");
    const double manifest = median_of("BM_ManifestOpen");
    const double hash_largest = median_of("BM_MapHashUnmapLargest");
    // Nothing when a part failed: scripts/bench reports the missing line.
    if (launcher <= 0 || start <= 0 || walk <= 0 || manifest <= 0 || hash_largest <= 0 ||
        largest_bytes_ <= 0) {
      return;
    }
    const double rate = largest_bytes_ / hash_largest;
    const double hashing = install_bytes_ / (rate * workers_);
    const double floor = start + walk + manifest + hashing;
    std::printf("floor: start %s, walk %s, manifest %s, hashing %s (one core %.2f GB/s)\n",
                zenk::bench::format_seconds(start).c_str(),
                zenk::bench::format_seconds(walk).c_str(),
                zenk::bench::format_seconds(manifest).c_str(),
                zenk::bench::format_seconds(hashing).c_str(), rate / 1e9);
    char per_core[64];
    std::snprintf(per_core, sizeof per_core, "%.2f GB/s", rate / 1e9);
    zenk::bench::print_bench_line(what_ + ", to its floor", zenk::bench::format_seconds(launcher),
                                  "floor " + zenk::bench::format_seconds(floor) + " (" + per_core +
                                      " x " + std::to_string(workers_) + " workers)",
                                  launcher / floor, "<= 1.35");
  }

 private:
  double median_of(const std::string& name) const {
    const auto found = seconds_.find(name);
    return found == seconds_.end() ? 0 : zenk::bench::median(found->second);
  }

  std::string what_;
  double install_bytes_;
  unsigned workers_;
  double largest_bytes_ = 0;
  std::map<std::string, std::vector<double>> seconds_;
};

// The installation's largest file, by the walk's sizes; empty when the walk
// fails.
std::string largest_file(const std::string& folder) {
  const auto walked = zenk::update::list_install_files(folder);
  if (!walked || walked->empty()) return "";
  const zenk::update::InstallFile* largest = &walked->front();
  for (const auto& file : *walked) {
    if (file.size > largest->size) largest = &file;
  }
  return zenk::platform::join_path(folder, largest->path);
}

// Whether the installation's manifest verifies under the keys that
// installed_version uses, so that the manifest's benchmark goes the whole
// way: installed_version alone would not tell, since a refused manifest
// gives the built-in version, as this one's does.
bool manifest_verifies(const std::string& folder) {
  const auto text = zenk::platform::read_whole_file(
      zenk::platform::join_path(folder, zenk::update::kManifestName),
      zenk::update::kManifestMaxBytes);
  return text && zenk::update::open_trusted(*text, zenk::update::owner_keys(), std::nullopt);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const fs::path folder = fs::path(zenk::platform::temp_folder()) / "zenk-launcher-start-bench";
  zenk::bench::SmallInstall made;
  if (auto error = zenk::bench::make_small_install(folder, ZENK_TEST_LAUNCHER, "zenk-browser",
                                                   ZENK_FAKE_ENGINE_PROGRAM, ZENK_TEST_KEYS_DIR, made);
      !error.empty()) {
    std::fprintf(stderr, "launcher_start_bench: %s\n", error.c_str());
    return 1;
  }
  g_launcher = (folder / "zenk-browser").string();
  g_folder = folder.string();
  g_largest = largest_file(g_folder);
  // The process's first opening also sets up the crypto libraries, which
  // the benchmark's openings find done: shown, not counted in the floor.
  const auto first_start = std::chrono::steady_clock::now();
  const bool first_opened = zenk::update::installed_version(g_folder).has_value();
  const std::chrono::duration<double> first_open = std::chrono::steady_clock::now() - first_start;
  if (g_largest.empty() || !first_opened || !manifest_verifies(g_folder)) {
    std::fprintf(stderr, "launcher_start_bench: the installation cannot be walked or verified\n");
    return 1;
  }
  char what[96];
  std::snprintf(what, sizeof what, "launcher start, verifying %d files of %.1f MiB", made.files,
                static_cast<double>(made.bytes) / (1024 * 1024));
  std::printf("installation in %s: %d files, %ju bytes; largest %s\n", folder.c_str(), made.files,
              made.bytes, g_largest.c_str());
  std::printf("first manifest opening, with the crypto set-up: %s\n",
              zenk::bench::format_seconds(first_open.count()).c_str());

  FloorReporter reporter(what, made.bytes, zenk::update::hash_worker_count());
  reporter.compare_counter("cpu", std::string(what) + ", CPU", "<= 3");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  fs::remove_all(folder);
  return 0;
}
