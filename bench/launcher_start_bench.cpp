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
// 10 MiB in all, signed with the test key. The launcher is copied without
// its debug information, as it ships.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include "bench/pair_reporter.h"
#include "bench/synthetic_install.h"
#include "common/platform/temp_folder.h"
#include "testing/core/captured_run.h"

namespace {

namespace fs = std::filesystem;

std::string g_launcher;  // the installed launcher, set by main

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
  char what[96];
  std::snprintf(what, sizeof what, "launcher start, verifying %d files of %.1f MiB", made.files,
                static_cast<double>(made.bytes) / (1024 * 1024));
  std::printf("installation in %s: %d files, %ju bytes\n", folder.c_str(), made.files, made.bytes);

  zenk::bench::PairReporter reporter("BM_LauncherVerifiesSmallInstallation",
                                     "BM_TrivialStaticProgram", what, "trivial static program",
                                     "<= 2");
  reporter.compare_counter("cpu", std::string(what) + ", CPU", "<= 3");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  fs::remove_all(folder);
  return 0;
}
