// A malloc replacement for the allocation-failure sweep: while armed with a
// number N, it counts every allocation the process makes (malloc, calloc,
// realloc, the aligned allocators, and so operator new and every library's
// allocations) and makes exactly the Nth one fail with ENOMEM; every other
// allocation goes to glibc's own allocator.
#ifndef ZENK_VAULT_TESTS_ALLOC_FAILURE_FAILING_ALLOCATOR_H_
#define ZENK_VAULT_TESTS_ALLOC_FAILURE_FAILING_ALLOCATOR_H_

#include <cstddef>

namespace zenk::testing::alloc {

// Starts counting from zero; the allocation numbered `fail_at` (1-based)
// fails. 0 only counts.
void arm(std::size_t fail_at) noexcept;

// Stops counting and returns the number of allocations since arm().
std::size_t disarm() noexcept;

}  // namespace zenk::testing::alloc

#endif  // ZENK_VAULT_TESTS_ALLOC_FAILURE_FAILING_ALLOCATOR_H_
