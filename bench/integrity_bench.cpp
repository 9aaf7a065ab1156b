// The install integrity check against Debian's b3sum on the synthetic
// installation of about 1 GiB (synthetic_install.h).
//
// Both tools hash the same files from a warm page cache, side by side in one
// run: the launcher's whole verification mode (a process start, the manifest
// check, the walk and the parallel hashing) against one b3sum process over
// the same file list, and then the largest file alone. Prints the median of
// several rounds, the ratios, and the peak memory of the check run in this
// process. Goals: verification at most half of b3sum's time with 8 or more
// cores; the large file alone within 1.2 times b3sum's multi-threaded time.
//
// usage: integrity_bench [--dir FOLDER] [--rounds N] [--keep]
//   --dir     where the installation is made (default: the temp folder);
//             an installation made earlier there is reused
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

#include "bench/bench_line.h"
#include "bench/run_timing.h"
#include "bench/synthetic_install.h"
#include "common/platform/temp_folder.h"
#include "vault/src/update/integrity/integrity_check.h"
#include "vault/src/update/integrity/integrity_hash.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using zenk::bench::median;
using zenk::bench::seconds_of_run;

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr const char* kB3sum = "/usr/bin/b3sum";

// The process's resident memory from /proc/self/status, in KiB.
long status_kib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field)) return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path dir = fs::path(zenk::platform::temp_folder()) / "zenk-integrity-bench";
  int rounds = 5;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--dir" && i + 1 < argc) {
      dir = argv[++i];
    } else if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--keep") {
      keep = true;
    } else {
      std::fprintf(stderr, "usage: integrity_bench [--dir FOLDER] [--rounds N] [--keep]\n");
      return 2;
    }
  }
  if (!fs::exists(kB3sum)) {
    std::fprintf(stderr, "integrity_bench: %s is missing (scripts/setup installs b3sum)\n", kB3sum);
    return 1;
  }

  zenk::bench::SyntheticInstall install;
  if (auto error = zenk::bench::make_synthetic_install(dir, {{ZENK_TEST_LAUNCHER, "zenk-browser"}},
                                                       ZENK_TEST_KEYS_DIR, install);
      !error.empty()) {
    return std::fprintf(stderr, "integrity_bench: %s\n", error.c_str()), 1;
  }
  const std::vector<std::string>& paths = install.paths;
  const std::uint64_t bytes = install.bytes;
  const std::string launcher = (dir / "zenk-browser").string();
  const std::string largest = install.largest.string();
  // b3sum's output goes nowhere; the shell only redirects it.
  std::vector<std::string> b3sum_all = {"-c", "exec \"$0\" \"$@\" >/dev/null", kB3sum};
  b3sum_all.insert(b3sum_all.end(), paths.begin(), paths.end());
  const std::vector<std::string> b3sum_largest = {"-c", "exec \"$0\" \"$@\" >/dev/null", kB3sum, largest};

  // Warm the page cache (and check that the installation verifies).
  (void)seconds_of_run("/bin/sh", b3sum_all);
  (void)seconds_of_run(launcher, {"--zenk-verify-install"});

  std::vector<double> ours, theirs, ours_large, theirs_large;
  for (int r = 0; r < rounds; ++r) {
    ours.push_back(seconds_of_run(launcher, {"--zenk-verify-install"}));
    theirs.push_back(seconds_of_run("/bin/sh", b3sum_all));
    const auto start = Clock::now();
    if (!zenk::update::hash_file(largest)) return std::fprintf(stderr, "cannot hash\n"), 1;
    ours_large.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    theirs_large.push_back(seconds_of_run("/bin/sh", b3sum_largest));
  }

  // Peak memory of one check in this process, sampled while it runs.
  const long rss_before = status_kib("VmRSS:");
  long anon_peak = status_kib("RssAnon:");
  bool done = false;
  std::thread sampler([&] {
    while (!__atomic_load_n(&done, __ATOMIC_ACQUIRE)) {
      anon_peak = std::max(anon_peak, status_kib("RssAnon:"));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  const auto report = zenk::update::verify_install(dir.string(), zenk::update::owner_keys());
  __atomic_store_n(&done, true, __ATOMIC_RELEASE);
  sampler.join();

  const double a = median(ours), b = median(theirs), c = median(ours_large), d = median(theirs_large);
  std::printf("installation: %zu files, %.1f MiB; %u logical processors; %d rounds (median)\n",
              paths.size(), static_cast<double>(bytes) / kMiB, std::thread::hardware_concurrency(),
              rounds);
  std::printf("%-44s %9.3f s\n", "zenk-browser --zenk-verify-install", a);
  std::printf("%-44s %9.3f s\n", "b3sum, same files", b);
  std::printf("%-44s %9.3f   (goal <= 0.5 with 8+ cores)\n", "ratio", a / b);
  std::printf("%-44s %9.3f s\n", "largest file, hash_file (tree mode)", c);
  std::printf("%-44s %9.3f s\n", "largest file, b3sum", d);
  std::printf("%-44s %9.3f   (goal <= 1.2)\n", "ratio", c / d);
  std::printf("%-44s %9ld KiB anonymous (process RSS before: %ld KiB, high-water %ld KiB incl. mapped files)\n",
              "peak memory of one check", anon_peak, rss_before, status_kib("VmHWM:"));
  std::printf("%-44s %9zu\n", "report lines (0: intact)", report.size());
  using zenk::bench::format_seconds;
  using zenk::bench::print_bench_line;
  char installation[48];
  std::snprintf(installation, sizeof installation, "%.2f GiB", static_cast<double>(bytes) / (1024 * kMiB));
  print_bench_line(std::string("install check, ") + installation + ", " +
                       std::to_string(std::thread::hardware_concurrency()) + " cores",
                   format_seconds(a), "b3sum " + format_seconds(b), a / b, "<= 0.5 with 8+ cores");
  print_bench_line("hash of the 450 MiB file, tree mode", format_seconds(c),
                   "b3sum " + format_seconds(d), c / d, "<= 1.2");
  char peak[32];
  std::snprintf(peak, sizeof peak, "%.1f MiB", static_cast<double>(anon_peak) / 1024);
  print_bench_line("peak anonymous memory of one check", peak,
                   std::string("installation ") + installation,
                   static_cast<double>(anon_peak) * 1024 / static_cast<double>(bytes),
                   "far below the installation");
  if (!keep) fs::remove_all(dir);
  return report.empty() ? 0 : 1;
}
