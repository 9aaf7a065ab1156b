// The command line shared by the benchmarks that build a synthetic
// installation: [--windows-build FOLDER] [--dir FOLDER] [--rounds N] [--keep].
#ifndef ZENK_BENCH_BENCH_OPTIONS_H_
#define ZENK_BENCH_BENCH_OPTIONS_H_

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace zenk::bench {

struct BenchOptions {
  std::filesystem::path dir;            // the scratch folder of the installation
  int rounds = 5;                       // timed rounds per row
  bool keep = false;                    // keep the scratch folder afterwards
  std::filesystem::path windows_build;  // the windows preset's build folder, when asked for
};

// Reads argv[1..argc) over the defaults `dir` and `rounds`; --windows-build
// is taken only when `with_windows_build`. Nothing on an unknown or
// incomplete option.
inline std::optional<BenchOptions> parse_bench_options(int argc, char** argv,
                                                       std::filesystem::path dir, int rounds,
                                                       bool with_windows_build = false) {
  BenchOptions options;
  options.dir = std::move(dir);
  options.rounds = rounds;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (with_windows_build && arg == "--windows-build" && has_value) {
      options.windows_build = std::filesystem::absolute(argv[++i]);
    } else if (arg == "--dir" && has_value) {
      options.dir = argv[++i];
    } else if (arg == "--rounds" && has_value) {
      options.rounds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--keep") {
      options.keep = true;
    } else {
      return std::nullopt;
    }
  }
  return options;
}

}  // namespace zenk::bench

#endif  // ZENK_BENCH_BENCH_OPTIONS_H_
