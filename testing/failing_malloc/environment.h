// The environment variables that arm the preloaded failing allocator
// (library failing_malloc) in a program under test: the test that runs the
// program sets them (testing/core/allocation_sweep.h), the allocator's
// environment front end reads them.
#ifndef ZENK_TESTING_FAILING_MALLOC_ENVIRONMENT_H_
#define ZENK_TESTING_FAILING_MALLOC_ENVIRONMENT_H_

namespace zenk::testing::alloc {

// The number (1-based, decimal) of the allocation that fails, counted from
// the program's main; unset or 0: nothing fails.
inline constexpr char kFailAllocationVariable[] = "ZENK_FAIL_ALLOCATION";
// The file created when that allocation is refused.
inline constexpr char kSeenFileVariable[] = "ZENK_FAIL_ALLOCATION_SEEN";
// The following are on when set, to anything.
// Every allocation after that one fails as well (ArmOptions::onward).
inline constexpr char kOnwardVariable[] = "ZENK_FAIL_LATER_ALLOCATIONS";
// The count starts when the library is loaded, before the program's own
// static initialisers (a statically linked C++ runtime's among them, which
// sets aside the memory it throws exceptions from), not at main.
inline constexpr char kFromLoadVariable[] = "ZENK_FAIL_ALLOCATION_FROM_LOAD";
// LD_PRELOAD is taken out of the program's environment when the library is
// loaded, so the programs that it starts allocate normally (their failures
// are not the program's).
inline constexpr char kNotInheritedVariable[] = "ZENK_FAIL_ALLOCATION_NOT_INHERITED";

}  // namespace zenk::testing::alloc

#endif  // ZENK_TESTING_FAILING_MALLOC_ENVIRONMENT_H_
