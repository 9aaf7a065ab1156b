// Base32 (RFC 4648 alphabet "A"-"Z", "2"-"7"), upper case, without padding.
#ifndef ZENK_COMMON_CODEC_BASE32_H_
#define ZENK_COMMON_CODEC_BASE32_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zenk::codec {

std::size_t base32_encoded_size(std::size_t size) noexcept;
void base32_encode_to(std::span<const std::uint8_t> in, char* out) noexcept;

// Bytes that `text` decodes to, or nothing when it is not canonical: a
// character outside the upper-case alphabet, any "=", an impossible length, or
// unused low bits of the last character that are not zero.
std::optional<std::size_t> base32_decoded_size(std::string_view text) noexcept;
void base32_decode_to(std::string_view text, std::uint8_t* out) noexcept;

template <typename String>
String base32_encode(std::span<const std::uint8_t> in) {
  String out(base32_encoded_size(in.size()), '\0');
  base32_encode_to(in, out.data());
  return out;
}

template <typename Bytes>
std::optional<Bytes> base32_decode(std::string_view text) {
  std::optional<std::size_t> size = base32_decoded_size(text);
  if (!size) return std::nullopt;
  Bytes out(*size);
  base32_decode_to(text, out.data());
  return out;
}

}  // namespace zenk::codec

#endif  // ZENK_COMMON_CODEC_BASE32_H_
