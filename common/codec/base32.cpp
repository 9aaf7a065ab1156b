/*
 * Converts between bytes and unpadded Base32 by shifting bits through a small accumulator, eight
 * in and five out, or the reverse. Decoding takes two steps: base32_decoded_size checks the text
 * and gives the output size, then base32_decode_to fills the buffer without checking again.
 */
#include "common/codec/base32.h"

namespace zenk::codec {
namespace {

constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

int value_of(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= '2' && c <= '7') return c - '2' + 26;
  return -1;
}

}  // namespace

std::size_t base32_encoded_size(std::size_t size) noexcept {
  return (size * 8 + 4) / 5;
}

void base32_encode_to(std::span<const std::uint8_t> in, char* out) noexcept {
  std::uint32_t buffer = 0;
  int bits = 0;
  for (std::uint8_t byte : in) {
    // Bits already written stay above the low `bits` bits until they shift out; the & 31 below
    // masks them off.
    buffer = (buffer << 8) | byte;
    bits += 8;
    while (bits >= 5) {
      bits -= 5;
      *out++ = kChars[(buffer >> bits) & 31];
    }
  }
  // Zeros fill the last character on the right: the single byte 0xFF becomes "74".
  if (bits > 0) *out++ = kChars[(buffer << (5 - bits)) & 31];
}

std::optional<std::size_t> base32_decoded_size(std::string_view text) noexcept {
  // Lengths 1, 3 and 6 (mod 8) cannot come from whole bytes.
  std::size_t tail = text.size() % 8;
  if (tail == 1 || tail == 3 || tail == 6) return std::nullopt;
  for (char c : text) {
    if (value_of(c) < 0) return std::nullopt;
  }
  std::size_t bytes = text.size() * 5 / 8;
  // Two characters carry 10 bits, one byte and 2 unused bits.
  std::size_t unused_bits = text.size() * 5 - bytes * 8;
  if (unused_bits != 0) {
    int last = value_of(text.back());
    if ((last & ((1 << unused_bits) - 1)) != 0) return std::nullopt;
  }
  return bytes;
}

void base32_decode_to(std::string_view text, std::uint8_t* out) noexcept {
  std::uint32_t buffer = 0;
  int bits = 0;
  for (char c : text) {
    buffer = (buffer << 5) | static_cast<std::uint32_t>(value_of(c));
    bits += 5;
    if (bits >= 8) {
      bits -= 8;
      *out++ = static_cast<std::uint8_t>(buffer >> bits);
    }
  }
}

}  // namespace zenk::codec
