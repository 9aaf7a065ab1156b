#include "common/crypto/secret_bytes.h"

#if ZENK_WITH_SODIUM
#include <sodium.h>
#endif

#include "common/platform/random.h"

namespace zenk::crypto {

bool constant_time_equal(std::span<const std::uint8_t> a,
                         std::span<const std::uint8_t> b) noexcept {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
#if ZENK_WITH_SODIUM
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
#else
  // Every byte is looked at; the volatile accumulator keeps the compiler
  // from stopping at the first difference.
  volatile std::uint8_t difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference = difference | (a[i] ^ b[i]);
  return difference == 0;
#endif
}

bool fill_random(std::span<std::uint8_t> out) noexcept {
  return platform::random_bytes(out);
}

}  // namespace zenk::crypto
