// Waiting in tests for something that another process does, with a bound
// that only a hang reaches.
//
// A test must not depend on the machine's speed: under Wine on a loaded
// two-core machine a program start alone can take seconds. The bound is
// therefore far above any honest wait, and a test that reaches it reports
// what it saw instead of a bare "false".
#ifndef ZENK_TESTING_CORE_EVENTUALLY_H_
#define ZENK_TESTING_CORE_EVENTUALLY_H_

#include <chrono>
#include <thread>

namespace zenk::testing {

// kGenerousWait bounds every wait of a test for another process: its start,
// its end, a file it writes or removes, a window it shows.
inline constexpr std::chrono::minutes kGenerousWait{5};

// eventually polls `condition` until it holds (true) or `bound` has passed
// (false, after one last look).
template <typename Condition>
[[nodiscard]] bool eventually(Condition condition,
                              std::chrono::steady_clock::duration bound = kGenerousWait) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    const bool last_look = std::chrono::steady_clock::now() >= deadline;
    if (condition()) return true;
    if (last_look) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace zenk::testing

#endif  // ZENK_TESTING_CORE_EVENTUALLY_H_
