// A malloc that fails once, preloaded (LD_PRELOAD) into a program under
// test (Linux, glibc): counting from the program's main, the allocation
// numbered ZENK_FAIL_ALLOCATION (1-based) fails with ENOMEM, and with
// ZENK_FAIL_LATER_ALLOCATIONS set (to anything) every one after it fails as
// well, as when memory has run out for good; every other one goes to glibc's
// own allocator. When it refuses the numbered one it creates the file named
// by ZENK_FAIL_ALLOCATION_SEEN, so the test knows the program made that many
// allocations.
//
// Two further settings (each on when set to anything):
// - ZENK_FAIL_ALLOCATION_FROM_LOAD: the count starts when this library is
//   loaded, before the program's own static initialisers (a statically
//   linked C++ runtime's among them, which sets aside the memory it throws
//   exceptions from), not at main.
// - ZENK_FAIL_ALLOCATION_NOT_INHERITED: LD_PRELOAD is taken out of the
//   program's environment when this library is loaded, so the programs that
//   it starts allocate normally (their failures are not the program's).
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

std::atomic<bool> g_armed{false};
std::atomic<std::size_t> g_count{0};
std::size_t g_fail_at = 0;
bool g_fail_later = false;
const char* g_seen = nullptr;

bool refuse() noexcept {
  if (!g_armed.load(std::memory_order_relaxed)) return false;
  const std::size_t number = g_count.fetch_add(1, std::memory_order_relaxed) + 1;
  if (number < g_fail_at || (number > g_fail_at && !g_fail_later)) return false;
  if (number == g_fail_at && g_seen != nullptr) {
    const int fd = ::open(g_seen, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
  }
  errno = ENOMEM;
  return true;
}

using Main = int (*)(int, char**, char**);
Main g_main = nullptr;

// Reads the settings and starts the count.
void arm() noexcept {
  const char* at = std::getenv("ZENK_FAIL_ALLOCATION");
  g_seen = std::getenv("ZENK_FAIL_ALLOCATION_SEEN");
  g_fail_at = at != nullptr ? std::strtoull(at, nullptr, 10) : 0;
  g_fail_later = std::getenv("ZENK_FAIL_LATER_ALLOCATIONS") != nullptr;
  g_armed.store(g_fail_at != 0);
}

__attribute__((constructor)) void arm_at_load() noexcept {
  // unsetenv moves entries of the table only; it allocates nothing.
  if (std::getenv("ZENK_FAIL_ALLOCATION_NOT_INHERITED") != nullptr) ::unsetenv("LD_PRELOAD");
  if (std::getenv("ZENK_FAIL_ALLOCATION_FROM_LOAD") != nullptr) arm();
}

// The program's main, with the count started: what the libraries it loads
// do in their own constructors before main is out of the program's hands.
int counted_main(int argc, char** argv, char** envp) {
  if (!g_armed.load()) arm();
  return g_main(argc, argv, envp);
}

using StartMain = int (*)(Main, int, char**, void (*)(), void (*)(), void (*)(), void*);

}  // namespace

// The build hides symbols by default; these are the library's point.
#define EXPORTED __attribute__((visibility("default")))

extern "C" {

EXPORTED void* malloc(std::size_t size) { return refuse() ? nullptr : __libc_malloc(size); }
EXPORTED void* calloc(std::size_t count, std::size_t size) {
  return refuse() ? nullptr : __libc_calloc(count, size);
}
EXPORTED void* realloc(void* block, std::size_t size) {
  if (block != nullptr && size == 0) return __libc_realloc(block, size);
  return refuse() ? nullptr : __libc_realloc(block, size);
}
EXPORTED void* memalign(std::size_t alignment, std::size_t size) {
  return refuse() ? nullptr : __libc_memalign(alignment, size);
}
EXPORTED void* aligned_alloc(std::size_t alignment, std::size_t size) {
  return refuse() ? nullptr : __libc_memalign(alignment, size);
}
EXPORTED int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  if (refuse()) return ENOMEM;
  void* block = __libc_memalign(alignment, size);
  if (block == nullptr) return ENOMEM;
  *out = block;
  return 0;
}

// glibc starts every program through __libc_start_main (version
// GLIBC_2.34, see failing_malloc.map); this one has the real one run
// counted_main in place of the program's main.
EXPORTED int zenk_libc_start_main(Main main, int argc, char** argv, void (*init)(), void (*fini)(),
                         void (*rtld_fini)(), void* stack_end) {
  g_main = main;
  const auto real = reinterpret_cast<StartMain>(::dlvsym(RTLD_NEXT, "__libc_start_main", "GLIBC_2.34"));
  return real(counted_main, argc, argv, init, fini, rtld_fini, stack_end);
}
__asm__(".symver zenk_libc_start_main, __libc_start_main@@GLIBC_2.34");

}  // extern "C"
