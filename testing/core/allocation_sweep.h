// Runs a program under test again and again with the preloaded failing
// allocator (testing/failing_malloc; Linux only), making its 1st, 2nd, ...
// allocation after main fail: every one up to
// kDenseAllocations, then about one in ten more each step, until a run no
// longer reaches the allocation. SweepMode chooses other ways to fail.
#ifndef ZENK_TESTING_CORE_ALLOCATION_SWEEP_H_
#define ZENK_TESTING_CORE_ALLOCATION_SWEEP_H_

#include <cstddef>
#include <filesystem>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "testing/core/captured_run.h"
#include "testing/failing_malloc/environment.h"

namespace zenk::testing {

inline constexpr std::size_t kDenseAllocations = 300;

// What a run that could not be made counts as.
inline const zenk::testing::CapturedRun kNoRun = [] {
  zenk::testing::CapturedRun none;
  none.exit_code = 255;
  return none;
}();

// How the allocations fail; the default is one failure, counted from main.
struct SweepMode {
  // The Nth allocation and every one after it fail, as when memory has run
  // out for good.
  bool onward = false;
  // The count starts when the allocator is loaded, before the program's
  // static initialisers, so N = 1 is the first allocation the program makes.
  bool from_load = false;
  // The programs that the program starts allocate normally.
  bool not_inherited = false;
};

struct SweptRun {
  std::size_t fail_at = 0;
  zenk::testing::CapturedRun run;
};

// `run(environment)` runs the program once with the given environment
// changes added and returns what it did. `seen_file` is a scratch path.
template <typename Run>
std::vector<SweptRun> sweep_allocations(const std::string& preload, const std::string& seen_file,
                                        Run&& run, SweepMode mode = {}) {
  std::vector<SweptRun> runs;
  for (std::size_t n = 1;; n = n < kDenseAllocations ? n + 1 : n + n / 10) {
    std::filesystem::remove(seen_file);
    std::vector<std::pair<std::string, std::optional<std::string>>> environment = {
        {"LD_PRELOAD", preload},
        {alloc::kFailAllocationVariable, std::to_string(n)},
        {alloc::kSeenFileVariable, seen_file}};
    if (mode.onward) environment.emplace_back(alloc::kOnwardVariable, "1");
    if (mode.from_load) environment.emplace_back(alloc::kFromLoadVariable, "1");
    if (mode.not_inherited) environment.emplace_back(alloc::kNotInheritedVariable, "1");
    zenk::testing::CapturedRun result = run(environment);
    if (!std::filesystem::exists(seen_file)) break;  // the program made fewer
    runs.push_back({n, std::move(result)});
  }
  return runs;
}

}  // namespace zenk::testing

#endif  // ZENK_TESTING_CORE_ALLOCATION_SWEEP_H_
