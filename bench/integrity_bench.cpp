// The install integrity check against Debian's b3sum on the synthetic
// installation of about 1 GiB (synthetic_install.h), side by side in one run:
//
//  - warm page cache, all processors: the launcher's whole verification mode
//    (a process start, the manifest check, the walk and the parallel
//    hashing) against one b3sum process over the same file list;
//  - the same two on two of this program's processors (the first two of
//    its affinity mask, so that a caller's `taskset` holds), as on a
//    two-core machine;
//  - the floor that the rules leave each check: one core's throughput of
//    mapping, hashing and unmapping the largest file (measured in this run)
//    times the workers of that check, plus a trivial static program's start
//    and the walk of the installation; the manifest's check is left out, so
//    the floor is if anything low;
//  - the largest file alone, hash_file in this process against b3sum;
//  - cold page cache (dropped before every run; only when this program may
//    write /proc/sys/vm/drop_caches, that is as root, else the row says
//    "skipped"): the verification against 8 parallel readers (cat) of the
//    same files, split into 8 groups of about equal bytes;
//  - the threads and the peak memory of one verification, sampled from the
//    launcher process while it runs (all processors, and two).
//
// Each pair runs alternately, round after round, so that both sides see the
// same machine load, and which side goes first alternates too; each value is
// the median of its rounds. The launcher is a copy without its debug
// information, as it ships.
//
// usage: integrity_bench [--dir FOLDER] [--rounds N] [--keep]
//   --dir     where the installation is made (default: the temp folder);
//             an installation made earlier there is reused
//   --rounds  warm rounds (default 7; the cold rows take 5)
//   --keep    leave it in place afterwards
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>

#include "bench/bench_line.h"
#include "bench/bench_options.h"
#include "bench/map_hash_unmap.h"
#include "bench/run_timing.h"
#include "bench/stripped_copy.h"
#include "bench/synthetic_install.h"
#include "common/platform/process.h"
#include "common/platform/processors.h"
#include "common/platform/temp_folder.h"
#include "update/integrity/integrity_hash.h"
#include "update/integrity/integrity_walk.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using zenk::bench::format_seconds;
using zenk::bench::median;
using zenk::bench::print_bench_line;
using zenk::bench::seconds_of_run;

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr const char* kB3sum = "/usr/bin/b3sum";
constexpr const char* kTaskset = "/usr/bin/taskset";
constexpr int kColdRounds = 5;
constexpr std::size_t kReaders = 8;

// A program and its arguments.
struct Command {
  std::string program;
  std::vector<std::string> args;
};

// The first two processors of this process's affinity mask, as taskset's
// list ("3,7"); the whole mask when it holds fewer.
std::string two_of_our_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::string list;
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return "0,1";
  int taken = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
    if (!CPU_ISSET(cpu, &set)) continue;
    list += (taken++ == 0 ? "" : ",") + std::to_string(cpu);
  }
  return list;
}

// `command` confined to the processors of `list`.
Command on_processors(const std::string& list, const Command& command) {
  Command confined{kTaskset, {"-c", list, command.program}};
  confined.args.insert(confined.args.end(), command.args.begin(), command.args.end());
  return confined;
}

// `program` with `args`, its standard output thrown away by the shell.
Command quiet(const std::string& program, const std::vector<std::string>& args) {
  Command command{"/bin/sh", {"-c", "exec \"$0\" \"$@\" >/dev/null", program}};
  command.args.insert(command.args.end(), args.begin(), args.end());
  return command;
}

double seconds_of(const Command& command) { return seconds_of_run(command.program, command.args); }

// The wall time of all `commands` started at once, until the last one ends;
// each must end with status 0 (else this benchmark ends with status 1).
double seconds_of_all(const std::vector<Command>& commands) {
  const auto start = Clock::now();
  std::vector<zenk::platform::Process> running;
  for (const Command& command : commands) {
    auto process = zenk::platform::Process::start(command.program, command.args);
    if (!process) std::fprintf(stderr, "cannot start %s\n", command.program.c_str()), std::exit(1);
    running.push_back(std::move(*process));
  }
  for (auto& process : running) {
    const auto ended = process.wait(std::chrono::minutes(10));
    const auto code = process.exit_code();
    if (!ended || !*ended || !code || *code != 0) {
      std::fprintf(stderr, "integrity_bench: a reader failed\n");
      std::exit(1);
    }
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Drops the page cache (after writing back dirty pages); false when this
// process may not.
bool drop_page_cache() {
  (void)seconds_of_run("/bin/sync", {});
  std::ofstream control("/proc/sys/vm/drop_caches");
  control << "1\n";
  control.flush();
  return static_cast<bool>(control);
}

// A number field ("Threads:", "RssAnon:", "VmHWM:") of /proc/<pid>/status;
// -1 when absent.
long status_field(const std::string& status, const char* field) {
  const std::size_t at = status.find(field);
  if (at == std::string::npos) return -1;
  return std::strtol(status.c_str() + at + std::strlen(field), nullptr, 10);
}

struct Footprint {
  long threads = 0;    // most threads seen at once
  long anon_kib = 0;   // most anonymous resident memory
  long total_kib = 0;  // high-water resident memory, mapped files included
};

// Runs `command` to its end, sampling its /proc status all the while.
Footprint footprint_of(const Command& command) {
  auto process = zenk::platform::Process::start(command.program, command.args);
  if (!process) std::fprintf(stderr, "cannot start %s\n", command.program.c_str()), std::exit(1);
  const std::string path = "/proc/" + std::to_string(process->id()) + "/status";
  Footprint seen;
  for (;;) {
    std::string status(4096, '\0');
    if (std::FILE* in = std::fopen(path.c_str(), "r")) {
      status.resize(std::fread(status.data(), 1, status.size(), in));
      std::fclose(in);
    } else {
      status.clear();
    }
    // taskset runs first under the same id; count the launcher only.
    if (status.find("Name:\tzenk-browser") != std::string::npos) {
      seen.threads = std::max(seen.threads, status_field(status, "Threads:"));
      seen.anon_kib = std::max(seen.anon_kib, status_field(status, "RssAnon:"));
      seen.total_kib = std::max(seen.total_kib, status_field(status, "VmHWM:"));
    }
    const auto ended = process->wait(std::chrono::milliseconds(0));
    if (!ended || *ended) break;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  const auto code = process->exit_code();
  if (!code || *code != 0) std::fprintf(stderr, "the check failed\n"), std::exit(1);
  return seen;
}

// `paths` as `count` commands that read them with cat, in groups of about
// equal bytes (largest first, each to the group with the fewest bytes).
std::vector<Command> parallel_readers(std::vector<std::string> paths, std::size_t count) {
  std::vector<std::pair<std::uintmax_t, std::string>> by_size;
  for (std::string& path : paths) by_size.emplace_back(fs::file_size(path), std::move(path));
  std::sort(by_size.begin(), by_size.end(), std::greater<>());
  std::vector<std::vector<std::string>> groups(count);
  std::vector<std::uintmax_t> bytes(count, 0);
  for (auto& [size, path] : by_size) {
    const std::size_t least = static_cast<std::size_t>(std::min_element(bytes.begin(), bytes.end()) - bytes.begin());
    groups[least].push_back(std::move(path));
    bytes[least] += size;
  }
  std::vector<Command> readers;
  for (const auto& group : groups) readers.push_back(quiet("/bin/cat", group));
  return readers;
}

// One core's rate, in bytes per second, of what a worker does to a large
// file: map it, hash it on the calling thread alone and unmap it; the best
// of `rounds`.
double map_hash_unmap_rate(const std::string& path, int rounds) {
  double best = 0;
  for (int r = 0; r < rounds; ++r) {
    const auto start = Clock::now();
    const auto bytes = zenk::bench::map_hash_unmap(path);
    if (!bytes) std::fprintf(stderr, "cannot map %s\n", path.c_str()), std::exit(1);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    best = std::max(best, static_cast<double>(*bytes) / seconds);
  }
  return best;
}

// The shortest walk of the installation, in seconds.
double walk_seconds(const std::string& root, int rounds) {
  double best = 1e9;
  for (int r = 0; r < rounds; ++r) {
    const auto start = Clock::now();
    if (!zenk::update::list_install_files(root)) std::fprintf(stderr, "cannot walk\n"), std::exit(1);
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

std::string gib(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f GiB", static_cast<double>(bytes) / (1024 * kMiB));
  return text;
}

std::string mib(long kib) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(kib) / 1024);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = zenk::bench::parse_bench_options(
      argc, argv, fs::path(zenk::platform::temp_folder()) / "zenk-integrity-bench", 7);
  if (!options) {
    std::fprintf(stderr, "usage: integrity_bench [--dir FOLDER] [--rounds N] [--keep]\n");
    return 2;
  }
  const fs::path& dir = options->dir;
  const int rounds = options->rounds;
  const bool keep = options->keep;
  for (const char* tool : {kB3sum, kTaskset}) {
    if (!fs::exists(tool)) {
      std::fprintf(stderr, "integrity_bench: %s is missing (scripts/setup installs it)\n", tool);
      return 1;
    }
  }

  const std::string stripped = dir.string() + "-launcher";
  if (auto error = zenk::bench::copy_without_debug_info(ZENK_TEST_LAUNCHER, stripped); !error.empty()) {
    return std::fprintf(stderr, "integrity_bench: %s\n", error.c_str()), 1;
  }
  zenk::bench::SyntheticInstall install;
  auto error = zenk::bench::make_synthetic_install(dir, {{stripped, "zenk-browser"}}, ZENK_TEST_KEYS_DIR,
                                                   install);
  fs::remove(stripped);
  if (!error.empty()) return std::fprintf(stderr, "integrity_bench: %s\n", error.c_str()), 1;

  const std::string launcher = (dir / "zenk-browser").string();
  const std::string largest = install.largest.string();
  const Command check{launcher, {"--zenk-verify-install"}};
  const Command b3sum = quiet(kB3sum, install.paths);
  const std::string two = two_of_our_processors();
  const Command check_2 = on_processors(two, check);
  const Command b3sum_2 = on_processors(two, b3sum);
  const Command b3sum_largest = quiet(kB3sum, {largest});
  const unsigned processors = zenk::platform::logical_processor_count();
  std::printf("installation: %zu files, %.1f MiB; %u logical processors\n", install.paths.size(),
              static_cast<double>(install.bytes) / kMiB, processors);

  // Warm the page cache (and check that the installation verifies).
  (void)seconds_of(b3sum);
  (void)seconds_of(check);

  const auto hash_largest = [&largest] {
    const auto start = Clock::now();
    if (!zenk::update::hash_file(largest)) std::fprintf(stderr, "cannot hash\n"), std::exit(1);
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  std::vector<double> ours, theirs, ours_2, theirs_2, ours_large, theirs_large;
  for (int r = 0; r < rounds; ++r) {
    const auto pair = [r](std::vector<double>& a, const auto& run_a, std::vector<double>& b,
                          const auto& run_b) { zenk::bench::run_pair(r, a, run_a, b, run_b); };
    pair(ours, [&] { return seconds_of(check); }, theirs, [&] { return seconds_of(b3sum); });
    pair(ours_2, [&] { return seconds_of(check_2); }, theirs_2, [&] { return seconds_of(b3sum_2); });
    pair(ours_large, hash_largest, theirs_large, [&] { return seconds_of(b3sum_largest); });
  }
  const Footprint all = footprint_of(check);
  const Footprint on_two = footprint_of(check_2);

  // The floor: what the rules cannot save on this machine.
  const double rate = map_hash_unmap_rate(largest, rounds);
  const double walk = walk_seconds(dir.string(), rounds);
  std::vector<double> trivial;
  for (int r = 0; r < 4 * rounds; ++r) trivial.push_back(seconds_of(Command{ZENK_TRIVIAL_PROGRAM, {}}));
  const double start_and_walk = median(trivial) + walk;
  const double bytes = static_cast<double>(install.bytes);
  const unsigned workers = zenk::update::hash_worker_count();
  const double floor_all = start_and_walk + bytes / (rate * workers);
  const double floor_2 = start_and_walk + bytes / (rate * 2);
  std::printf("one core maps, hashes and unmaps %.2f GB/s; process start %.2f ms, walk %.2f ms\n",
              rate / 1e9, median(trivial) * 1e3, walk * 1e3);

  const std::string size = gib(install.bytes);
  const std::string cores = std::to_string(processors) + " cores";
  print_bench_line("install check, " + size + ", warm, " + cores, format_seconds(median(ours)),
                   "b3sum " + format_seconds(median(theirs)), median(ours) / median(theirs), "<= 0.45");
  print_bench_line("install check, " + size + ", warm, taskset -c " + two, format_seconds(median(ours_2)),
                   "b3sum " + format_seconds(median(theirs_2)), median(ours_2) / median(theirs_2),
                   "<= 0.75");
  char per_core[64];
  std::snprintf(per_core, sizeof per_core, "%.2f GB/s", rate / 1e9);
  print_bench_line("install check, " + size + ", warm, " + cores + ", to its floor",
                   format_seconds(median(ours)),
                   "floor " + format_seconds(floor_all) + " (" + per_core + " x " +
                       std::to_string(workers) + " workers)",
                   median(ours) / floor_all, "<= 1.25");
  print_bench_line("install check, " + size + ", warm, taskset -c " + two + ", to its floor",
                   format_seconds(median(ours_2)),
                   "floor " + format_seconds(floor_2) + " (" + per_core + " x 2 workers)",
                   median(ours_2) / floor_2, "<= 1.10");
  print_bench_line("hash of the 450 MiB file, tree mode", format_seconds(median(ours_large)),
                   "b3sum " + format_seconds(median(theirs_large)),
                   median(ours_large) / median(theirs_large), "<= 1.2");

  const std::string cold_what = "install check, " + size + ", cold cache, " + cores;
  if (drop_page_cache()) {
    const std::vector<Command> readers = parallel_readers(install.paths, kReaders);
    std::vector<double> cold, cold_readers;
    for (int r = 0; r < kColdRounds; ++r) {
      drop_page_cache();
      cold.push_back(seconds_of(check));
      drop_page_cache();
      cold_readers.push_back(seconds_of_all(readers));
    }
    print_bench_line(cold_what, format_seconds(median(cold)),
                     std::to_string(kReaders) + " parallel readers " + format_seconds(median(cold_readers)),
                     median(cold) / median(cold_readers), "<= 1.15");
  } else {
    zenk::bench::print_skipped_line(cold_what, "the page cache cannot be dropped (not root)", "<= 1.15");
  }

  print_bench_line("threads of one check, " + cores, std::to_string(all.threads),
                   std::to_string(processors) + " processors",
                   static_cast<double>(all.threads) / processors, "-");
  print_bench_line("threads of one check, taskset -c " + two, std::to_string(on_two.threads),
                   "2 processors", static_cast<double>(on_two.threads) / 2, "-");
  print_bench_line("peak memory of one check, " + cores,
                   mib(all.anon_kib) + " anonymous, " + mib(all.total_kib) + " with mapped files",
                   "installation " + size,
                   static_cast<double>(all.anon_kib) * 1024 / static_cast<double>(install.bytes),
                   "far below the installation");
  if (!keep) fs::remove_all(dir);
  return 0;
}
