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

  // compare_counter adds a second BENCH line for the counter `counter` (in
  // seconds per iteration, such as the CPU time of the programs a benchmark
  // starts), compared the same way, with its own `what` and `goal`.
  void compare_counter(std::string counter, std::string what, std::string goal) {
    counter_ = std::move(counter);
    counter_what_ = std::move(what);
    counter_goal_ = std::move(goal);
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
      const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      const auto counter = run.counters.find(counter_);
      const bool ours = run.run_name.function_name == ours_name_;
      const bool peer = run.run_name.function_name == peer_name_;
      if (ours) ours_.push_back(seconds);
      if (peer) peer_.push_back(seconds);
      if (counter != run.counters.end()) {
        if (ours) ours_counter_.push_back(counter->second.value);
        if (peer) peer_counter_.push_back(counter->second.value);
      }
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    // Nothing when a run failed: scripts/bench reports the missing line.
    print_pair(what_, median(ours_), median(peer_), goal_);
    if (!counter_.empty()) {
      print_pair(counter_what_, median(ours_counter_), median(peer_counter_), counter_goal_);
    }
  }

 private:
  void print_pair(const std::string& what, double ours, double peer, const std::string& goal) {
    if (ours > 0 && peer > 0) {
      print_bench_line(what, format_seconds(ours), peer_label_ + " " + format_seconds(peer),
                       ours / peer, goal);
    }
  }

  static double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  }

  std::string ours_name_, peer_name_, what_, peer_label_, goal_;
  std::string counter_, counter_what_, counter_goal_;
  std::vector<double> ours_, peer_, ours_counter_, peer_counter_;
};

}  // namespace zenk::bench

#endif  // ZENK_BENCH_PAIR_REPORTER_H_
