// glibc only: the replacement forwards to glibc's __libc_ entry points, so
// every block is a glibc block whichever function allocated it.
#include "vault/tests/alloc_failure/failing_allocator.h"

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

// True when this allocation is the one to fail.
bool refuse() noexcept {
  if (!g_armed.load(std::memory_order_relaxed)) return false;
  const std::size_t n = g_count.fetch_add(1, std::memory_order_relaxed) + 1;
  if (n != g_fail_at.load(std::memory_order_relaxed)) return false;
  errno = ENOMEM;
  return true;
}

}  // namespace

void arm(std::size_t fail_at) noexcept {
  g_count.store(0);
  g_fail_at.store(fail_at);
  g_armed.store(true);
}

std::size_t disarm() noexcept {
  g_armed.store(false);
  return g_count.load();
}

}  // namespace zenk::testing::alloc

using zenk::testing::alloc::refuse;

extern "C" {

void* malloc(std::size_t size) { return refuse() ? nullptr : __libc_malloc(size); }

void* calloc(std::size_t count, std::size_t size) {
  return refuse() ? nullptr : __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size) {
  // A shrink or a release cannot fail in a way callers handle differently.
  if (block != nullptr && size == 0) return __libc_realloc(block, size);
  return refuse() ? nullptr : __libc_realloc(block, size);
}

void* memalign(std::size_t alignment, std::size_t size) {
  return refuse() ? nullptr : __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
  return refuse() ? nullptr : __libc_memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  if (refuse()) return ENOMEM;
  void* block = __libc_memalign(alignment, size);
  if (block == nullptr) return ENOMEM;
  *out = block;
  return 0;
}

}  // extern "C"
