/*
 * Compares secrets without stopping at the first difference and draws random bytes from the
 * platform layer; empty inputs are settled before libsodium is called.
 */
#include "common/crypto/secret_bytes.h"

#include <sodium.h>

#include "common/platform/random.h"

namespace zenk::crypto {

bool constant_time_equal(std::span<const std::uint8_t> a,
                         std::span<const std::uint8_t> b) noexcept {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool fill_random(std::span<std::uint8_t> out) noexcept {
  return platform::random_bytes(out);
}

}  // namespace zenk::crypto
