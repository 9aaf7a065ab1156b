// glibc only: the replacement forwards to glibc's __libc_ entry points, so
// every block is a glibc block whichever function allocated it.
#include "testing/failing_malloc/failing_allocator.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace zenk::testing::alloc {
namespace {

std::atomic<bool> g_armed{false};
std::atomic<std::size_t> g_count{0};
std::atomic<std::size_t> g_fail_at{0};
std::atomic<bool> g_onward{false};
std::atomic<const char*> g_seen_file{nullptr};

// True when this allocation is one to fail.
bool refuse() noexcept {
  if (!g_armed.load(std::memory_order_relaxed)) return false;
  const std::size_t number = g_count.fetch_add(1, std::memory_order_relaxed) + 1;
  const std::size_t fail_at = g_fail_at.load(std::memory_order_relaxed);
  if (fail_at == 0 || number < fail_at) return false;
  if (number > fail_at && !g_onward.load(std::memory_order_relaxed)) return false;
  if (number == fail_at) {
    // open and close allocate nothing, so the file cannot recurse here.
    if (const char* seen = g_seen_file.load(std::memory_order_relaxed); seen != nullptr) {
      const int fd = ::open(seen, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
      if (fd >= 0) ::close(fd);
    }
  }
  errno = ENOMEM;
  return true;
}

}  // namespace

void arm(std::size_t fail_at, ArmOptions options) noexcept {
  g_count.store(0);
  g_fail_at.store(fail_at);
  g_onward.store(options.onward);
  g_seen_file.store(options.seen_file);
  g_armed.store(true);
}

std::size_t disarm() noexcept {
  g_armed.store(false);
  return g_count.load();
}

}  // namespace zenk::testing::alloc

using zenk::testing::alloc::refuse;

// The build hides symbols by default; these must interpose glibc's for
// every library of the process.
#define ZENK_REPLACEMENT __attribute__((visibility("default")))

extern "C" {

ZENK_REPLACEMENT void* malloc(std::size_t size) {
  return refuse() ? nullptr : __libc_malloc(size);
}

ZENK_REPLACEMENT void* calloc(std::size_t count, std::size_t size) {
  return refuse() ? nullptr : __libc_calloc(count, size);
}

ZENK_REPLACEMENT void* realloc(void* block, std::size_t size) {
  // A shrink or a release cannot fail in a way callers handle differently.
  if (block != nullptr && size == 0) return __libc_realloc(block, size);
  return refuse() ? nullptr : __libc_realloc(block, size);
}

ZENK_REPLACEMENT void* memalign(std::size_t alignment, std::size_t size) {
  return refuse() ? nullptr : __libc_memalign(alignment, size);
}

ZENK_REPLACEMENT void* aligned_alloc(std::size_t alignment, std::size_t size) {
  return refuse() ? nullptr : __libc_memalign(alignment, size);
}

ZENK_REPLACEMENT int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  if (refuse()) return ENOMEM;
  void* block = __libc_memalign(alignment, size);
  if (block == nullptr) return ENOMEM;
  *out = block;
  return 0;
}

}  // extern "C"
