// Read-only views of bytes, the input type of every function in zenk::crypto.
#ifndef ZENK_COMMON_CRYPTO_BYTE_VIEW_H_
#define ZENK_COMMON_CRYPTO_BYTE_VIEW_H_

#include <cstdint>
#include <span>
#include <string_view>

namespace zenk::crypto {

using ByteView = std::span<const std::uint8_t>;

// The bytes of `text` exactly as stored (UTF-8 for our labels and passwords);
// valid as long as the text is.
inline ByteView as_bytes(std::string_view text) noexcept {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace zenk::crypto

#endif  // ZENK_COMMON_CRYPTO_BYTE_VIEW_H_
