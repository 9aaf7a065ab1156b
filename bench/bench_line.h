// The machine-readable result line of the benchmark programs. Beside its own
// report, every program prints one line per comparison:
//
//   BENCH what|ours|peer|ratio|goal
//
// "ours" is a measured value with its unit, "peer" names the peer and gives
// its value ("b3sum 0.121 s"), "ratio" is ours divided by the peer's value,
// "goal" says what the result should meet ("-" when no goal is set). scripts/bench collects these lines into one table; the
// fields must not contain "|" or a line break.
#ifndef ZENK_BENCH_BENCH_LINE_H_
#define ZENK_BENCH_BENCH_LINE_H_

#include <cstdio>
#include <string>
#include <string_view>

namespace zenk::bench {

// `seconds` in the unit that suits it: "1.234 s", "12.34 ms" or "123.4 us".
inline std::string format_seconds(double seconds) {
  char text[32];
  if (seconds >= 1.0) {
    std::snprintf(text, sizeof text, "%.3f s", seconds);
  } else if (seconds >= 1e-3) {
    std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
  } else {
    std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
  }
  return text;
}

inline void print_bench_line(std::string_view what, std::string_view ours, std::string_view peer,
                             double ratio, std::string_view goal) {
  std::printf("BENCH %.*s|%.*s|%.*s|%.3f|%.*s\n", static_cast<int>(what.size()), what.data(),
              static_cast<int>(ours.size()), ours.data(), static_cast<int>(peer.size()),
              peer.data(), ratio, static_cast<int>(goal.size()), goal.data());
  std::fflush(stdout);
}

// print_skipped_line is the line of a comparison that could not run here:
// "skipped" and the reason in place of the values, "-" as the ratio.
inline void print_skipped_line(std::string_view what, std::string_view reason, std::string_view goal) {
  std::printf("BENCH %.*s|skipped|%.*s|-|%.*s\n", static_cast<int>(what.size()), what.data(),
              static_cast<int>(reason.size()), reason.data(), static_cast<int>(goal.size()),
              goal.data());
  std::fflush(stdout);
}

}  // namespace zenk::bench

#endif  // ZENK_BENCH_BENCH_LINE_H_
