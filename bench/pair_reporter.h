// A Google Benchmark reporter for programs that time one thing against a
// peer: the usual console report, then the BENCH line (bench_line.h) with
// the real time per iteration of the two benchmark functions. With
// repetitions (--benchmark_repetitions, best with
// --benchmark_enable_random_interleaving, so that both see the same machine
// load) each side's value is the median of its repetitions' means.
#ifndef ZENK_BENCH_PAIR_REPORTER_H_
#define ZENK_BENCH_PAIR_REPORTER_H_

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_line.h"

namespace zenk::bench {

class PairReporter : public benchmark::ConsoleReporter {
 public:
  // `ours` and `peer` are the benchmark function names (as registered);
  // `what`, `peer_label` (what the peer is) and `goal` go into the BENCH line.
  PairReporter(std::string ours, std::string peer, std::string what, std::string peer_label,
               std::string goal)
      // No colours: the BENCH line must start its line in a log file too.
      : ConsoleReporter(OO_None),
        ours_name_(std::move(ours)),
        peer_name_(std::move(peer)),
        what_(std::move(what)),
        peer_label_(std::move(peer_label)),
        goal_(std::move(goal)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
      const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      if (run.run_name.function_name == ours_name_) ours_.push_back(seconds);
      if (run.run_name.function_name == peer_name_) peer_.push_back(seconds);
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    // Nothing when a run failed: scripts/bench reports the missing line.
    const double ours = median(ours_), peer = median(peer_);
    if (ours > 0 && peer > 0) {
      print_bench_line(what_, format_seconds(ours), peer_label_ + " " + format_seconds(peer),
                       ours / peer, goal_);
    }
  }

 private:
  static double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  }

  std::string ours_name_, peer_name_, what_, peer_label_, goal_;
  std::vector<double> ours_, peer_;
};

}  // namespace zenk::bench

#endif  // ZENK_BENCH_PAIR_REPORTER_H_
