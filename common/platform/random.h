// The operating system's cryptographic random generator.
#ifndef ZENK_COMMON_PLATFORM_RANDOM_H_
#define ZENK_COMMON_PLATFORM_RANDOM_H_

#include <cstdint>
#include <span>

namespace zenk::platform {

// Fills `out` completely with random bytes, or fails: on failure `out` is
// zeroed and false is returned, so a caller can never use a partial fill.
[[nodiscard]] bool random_bytes(std::span<std::uint8_t> out) noexcept;

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_RANDOM_H_
