// Overwriting memory that held secrets, and containers that do it on release.
#ifndef ZENK_COMMON_PLATFORM_WIPE_H_
#define ZENK_COMMON_PLATFORM_WIPE_H_

#include <cstddef>
#include <memory>
#include <new>
#include <string>

namespace zenk::platform {

// Overwrites `size` bytes at `data` with zeros in a way the compiler may not
// remove as a dead store. `data` may be null when `size` is 0.
void secure_zero(void* data, std::size_t size) noexcept;

// An allocator that zeroes every block before it is released, so containers of
// secret bytes (and the strings of a parsed request) leave nothing behind when
// they grow, shrink or die.
template <typename T>
struct ZeroingAllocator {
  using value_type = T;

  ZeroingAllocator() noexcept = default;
  template <typename U>
  ZeroingAllocator(const ZeroingAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
  void deallocate(T* p, std::size_t n) noexcept {
    secure_zero(p, n * sizeof(T));
    std::allocator<T>{}.deallocate(p, n);
  }

  template <typename U>
  bool operator==(const ZeroingAllocator<U>&) const noexcept { return true; }
};

// Text that may hold a secret. Short texts live inside the object itself
// (no allocation), so code that wants them gone calls wipe() rather than
// relying on the allocator alone.
using SecretString =
    std::basic_string<char, std::char_traits<char>, ZeroingAllocator<char>>;

// Zeroes the whole capacity of `s` (the bytes past size() included) and
// leaves it empty.
inline void wipe(SecretString& s) noexcept {
  secure_zero(s.data(), s.capacity());
  s.clear();
}

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_WIPE_H_
