// Base64 (RFC 4648): the standard alphabet with "=" padding, and the URL-safe
// alphabet without padding. Decoders are strict: one text per byte string.
#ifndef ZENK_COMMON_CODEC_BASE64_H_
#define ZENK_COMMON_CODEC_BASE64_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zenk::codec {

enum class Base64Alphabet : std::uint8_t {
  kStandard,     // "+/", "=" padding required
  kUrlUnpadded,  // "-_", no padding allowed
};

// Length of the text that encodes `size` bytes.
std::size_t base64_encoded_size(std::size_t size, Base64Alphabet alphabet) noexcept;

// Writes base64_encoded_size(in.size()) characters to `out`.
void base64_encode_to(std::span<const std::uint8_t> in, char* out,
                      Base64Alphabet alphabet) noexcept;

// Number of bytes `text` decodes to, or nothing when it is not a canonical
// encoding: wrong length, a character outside the alphabet, misplaced or
// missing padding, or unused low bits of the last character that are not zero.
std::optional<std::size_t> base64_decoded_size(std::string_view text,
                                               Base64Alphabet alphabet) noexcept;

// Decodes a text that base64_decoded_size accepted into `out`, which has room
// for that many bytes.
void base64_decode_to(std::string_view text, std::uint8_t* out,
                      Base64Alphabet alphabet) noexcept;

// Convenience forms for any string or byte container (secret ones included:
// the container's allocator decides how its storage is released).
template <typename String>
String base64_encode(std::span<const std::uint8_t> in,
                     Base64Alphabet alphabet = Base64Alphabet::kStandard) {
  String out(base64_encoded_size(in.size(), alphabet), '\0');
  base64_encode_to(in, out.data(), alphabet);
  return out;
}

template <typename Bytes>
std::optional<Bytes> base64_decode(std::string_view text,
                                   Base64Alphabet alphabet = Base64Alphabet::kStandard) {
  std::optional<std::size_t> size = base64_decoded_size(text, alphabet);
  if (!size) return std::nullopt;
  Bytes out(*size);
  base64_decode_to(text, out.data(), alphabet);
  return out;
}

}  // namespace zenk::codec

#endif  // ZENK_COMMON_CODEC_BASE64_H_
