/*
 * Each now() loads an atomic function pointer once, so the null test and the call see the same
 * clock; null selects unix_now().
 */
#include "common/platform/clock.h"

#include <atomic>

namespace zenk::platform {
namespace {

std::atomic<ClockFunction> g_test_clock{nullptr};

}  // namespace

std::uint64_t now() noexcept {
  ClockFunction clock = g_test_clock.load(std::memory_order_acquire);
  return clock != nullptr ? clock() : unix_now();
}

void set_clock_for_testing(ClockFunction clock) noexcept {
  g_test_clock.store(clock, std::memory_order_release);
}

}  // namespace zenk::platform
