// A copy of a program without its debug information, as a release ships it,
// for the benchmarks that time our programs: the debug information of a
// RelWithDebInfo build is most of the file, and the integrity check hashes
// the launcher's own file.
#ifndef ZENK_BENCH_STRIPPED_COPY_H_
#define ZENK_BENCH_STRIPPED_COPY_H_

#include <string>

#include "testing/core/captured_run.h"

namespace zenk::bench {

// copy_without_debug_info writes `source` without its debug sections to
// `target` (replacing it) with the toolchain's strip (ZENK_STRIP). Returns an
// error text on failure.
inline std::string copy_without_debug_info(const std::string& source, const std::string& target) {
  auto run = testing::run_captured(ZENK_STRIP, {"--strip-debug", "-o", target, source}, "");
  if (!run) return std::string("cannot run ") + ZENK_STRIP;
  if (run->exit_code != 0) return std::string(ZENK_STRIP) + " failed: " + run->error;
  return {};
}

}  // namespace zenk::bench

#endif  // ZENK_BENCH_STRIPPED_COPY_H_
