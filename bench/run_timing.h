// Timing whole program runs for the benchmarks that start processes.
#ifndef ZENK_BENCH_RUN_TIMING_H_
#define ZENK_BENCH_RUN_TIMING_H_

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/platform/process.h"

namespace zenk::bench {

// The wall time of one run of `program`, which must end with status 0
// within ten minutes; anything else ends this benchmark with status 1 (a
// hang, such as a message box waiting for an answer, must not stall it).
inline double seconds_of_run(const std::string& program, const std::vector<std::string>& args) {
  const auto start = std::chrono::steady_clock::now();
  auto process = platform::Process::start(program, args);
  const auto ended = process ? process->wait(std::chrono::minutes(10)) : std::expected<bool, int>(false);
  if (!ended || !*ended) {
    std::fprintf(stderr, "benchmark: %s did not run to its end\n", program.c_str());
    if (process) (void)process->terminate();
    std::exit(1);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto code = process->exit_code();
  if (!code || *code != 0) {
    std::fprintf(stderr, "benchmark: %s ended with %u\n", program.c_str(), code.value_or(255));
    std::exit(1);
  }
  return seconds;
}

inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// run_pair times both sides of round `round` once, into `a` and `b`; the
// side that goes first changes from round to round, so that both meet the
// same load (a side that runs right after a run on few processors finds
// the others asleep, the one after it finds them awake).
template <typename RunA, typename RunB>
void run_pair(int round, std::vector<double>& a, const RunA& run_a, std::vector<double>& b,
              const RunB& run_b) {
  if (round % 2 == 0) {
    a.push_back(run_a());
    b.push_back(run_b());
  } else {
    b.push_back(run_b());
    a.push_back(run_a());
  }
}

}  // namespace zenk::bench

#endif  // ZENK_BENCH_RUN_TIMING_H_
