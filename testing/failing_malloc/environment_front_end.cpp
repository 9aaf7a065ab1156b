// The environment front end of the preloaded failing allocator (LD_PRELOAD
// of library failing_malloc into a program under test; Linux, glibc): it
// arms the allocator (failing_allocator.h) from the variables of
// environment.h, at the program's main or, when asked, at load.
#include <dlfcn.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>

#include "testing/failing_malloc/environment.h"
#include "testing/failing_malloc/failing_allocator.h"

namespace {

namespace alloc = zenk::testing::alloc;

bool g_started = false;

// Reads the settings and starts the count; nothing is armed without a
// number to fail.
void arm_from_environment() noexcept {
  g_started = true;
  const char* at = std::getenv(alloc::kFailAllocationVariable);
  const std::size_t fail_at = at != nullptr ? std::strtoull(at, nullptr, 10) : 0;
  if (fail_at == 0) return;
  alloc::arm(fail_at, {.onward = std::getenv(alloc::kOnwardVariable) != nullptr,
                       .seen_file = std::getenv(alloc::kSeenFileVariable)});
}

__attribute__((constructor)) void arm_at_load() noexcept {
  // unsetenv moves entries of the table only; it allocates nothing.
  if (std::getenv(alloc::kNotInheritedVariable) != nullptr) ::unsetenv("LD_PRELOAD");
  if (std::getenv(alloc::kFromLoadVariable) != nullptr) arm_from_environment();
}

using Main = int (*)(int, char**, char**);
Main g_main = nullptr;

#if defined(ZENK_COVERAGE)
// A coverage build writes its counts when the program exits, from the
// loader's exit handler, and gcov's writer does not survive a failed
// allocation. Registered before main, after the loader's handler, this one
// runs before it: the count stops once the program exits, so in this build
// only the program's own allocations at exit (static destructors) are no
// longer failed.
void stop_counting_at_exit() noexcept { (void)alloc::disarm(); }
#endif

// The program's main, with the count started: what the libraries it loads
// do in their own constructors before main is out of the program's hands.
int counted_main(int argc, char** argv, char** envp) {
#if defined(ZENK_COVERAGE)
  (void)std::atexit(stop_counting_at_exit);
#endif
  if (!g_started) arm_from_environment();
  return g_main(argc, argv, envp);
}

using StartMain = int (*)(Main, int, char**, void (*)(), void (*)(), void (*)(), void*);

}  // namespace

extern "C" {

// glibc starts every program through __libc_start_main (version
// GLIBC_2.34, see failing_malloc.map); this one has the real one run
// counted_main in place of the program's main.
__attribute__((visibility("default"))) int zenk_libc_start_main(
    Main main, int argc, char** argv, void (*init)(), void (*fini)(), void (*rtld_fini)(),
    void* stack_end) {
  g_main = main;
  const auto real =
      reinterpret_cast<StartMain>(::dlvsym(RTLD_NEXT, "__libc_start_main", "GLIBC_2.34"));
  return real(counted_main, argc, argv, init, fini, rtld_fini, stack_end);
}
__asm__(".symver zenk_libc_start_main, __libc_start_main@@GLIBC_2.34");

}  // extern "C"
