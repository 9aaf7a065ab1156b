// The failing allocator of the allocation-failure sweeps (Linux, glibc;
// never beside a sanitizer's allocator). It replaces malloc, calloc,
// realloc and the aligned allocators (and so operator new and every
// library's allocations) and forwards each to glibc's own, except that
// while it is armed it counts them and makes the chosen ones fail with
// ENOMEM.
//
// It comes in two forms with this one interface: linked into a test
// (target zenk_failing_allocator), which arms it around the calls it
// sweeps, and preloaded into a program under test (library failing_malloc),
// where its environment front end arms it from the variables of
// environment.h.
#ifndef ZENK_TESTING_FAILING_MALLOC_FAILING_ALLOCATOR_H_
#define ZENK_TESTING_FAILING_MALLOC_FAILING_ALLOCATOR_H_

#include <cstddef>

namespace zenk::testing::alloc {

struct ArmOptions {
  // Every allocation after the failing one fails as well, as when memory
  // has run out for good.
  bool onward = false;
  // When set, the file of this name is created when the allocation
  // numbered `fail_at` is refused, so that another process learns that the
  // count got that far. The string must outlive the armed time.
  const char* seen_file = nullptr;
};

// arm starts counting from zero; the allocation numbered `fail_at`
// (1-based) fails. 0 only counts.
void arm(std::size_t fail_at, ArmOptions options = {}) noexcept;

// disarm stops counting and returns the number of allocations since arm().
std::size_t disarm() noexcept;

}  // namespace zenk::testing::alloc

#endif  // ZENK_TESTING_FAILING_MALLOC_FAILING_ALLOCATOR_H_
