// Byte buffers for keys and other secrets: zeroed whenever their storage is
// released, never copied by accident.
#ifndef ZENK_COMMON_CRYPTO_SECRET_BYTES_H_
#define ZENK_COMMON_CRYPTO_SECRET_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/platform/wipe.h"

namespace zenk::crypto {

class SecretBytes {
 public:
  SecretBytes() = default;
  explicit SecretBytes(std::size_t size) : bytes_(size) {}
  explicit SecretBytes(std::span<const std::uint8_t> bytes)
      : bytes_(bytes.begin(), bytes.end()) {}

  // Move-only: a second copy of a key is made on purpose, with clone().
  SecretBytes(SecretBytes&&) noexcept = default;
  SecretBytes& operator=(SecretBytes&& other) noexcept {
    if (this != &other) {
      wipe();
      bytes_ = std::move(other.bytes_);
    }
    return *this;
  }
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
  ~SecretBytes() = default;  // the allocator zeroes the block

  SecretBytes clone() const { return SecretBytes(span()); }

  std::uint8_t* data() noexcept { return bytes_.data(); }
  const std::uint8_t* data() const noexcept { return bytes_.data(); }
  std::size_t size() const noexcept { return bytes_.size(); }
  bool empty() const noexcept { return bytes_.empty(); }

  std::span<std::uint8_t> span() noexcept { return bytes_; }
  std::span<const std::uint8_t> span() const noexcept { return bytes_; }

  void resize(std::size_t size) { bytes_.resize(size); }
  void append(std::span<const std::uint8_t> more) {
    bytes_.insert(bytes_.end(), more.begin(), more.end());
  }

  // Zeroes the contents and leaves the buffer empty.
  void wipe() noexcept {
    platform::secure_zero(bytes_.data(), bytes_.size());
    bytes_.clear();
  }

 private:
  std::vector<std::uint8_t, platform::ZeroingAllocator<std::uint8_t>> bytes_;
};

// Compares two byte strings in time that depends only on their lengths.
// Different lengths compare unequal (the lengths are not secret).
[[nodiscard]] bool constant_time_equal(std::span<const std::uint8_t> a,
                                       std::span<const std::uint8_t> b) noexcept;

// Fills `out` with fresh random bytes from the operating system; false (and
// `out` not to be used) on failure.
[[nodiscard]] bool fill_random(std::span<std::uint8_t> out) noexcept;

}  // namespace zenk::crypto

#endif  // ZENK_COMMON_CRYPTO_SECRET_BYTES_H_
