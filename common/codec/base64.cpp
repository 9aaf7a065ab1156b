/*
 * Converts between bytes and Base64 in two alphabets, the standard one with "=" padding and the
 * URL one without. Encoding fills a buffer sized by base64_encoded_size. Decoding first calls
 * base64_decoded_size, which checks length, padding, characters and unused bits, and then
 * base64_decode_to, which repeats only the length and padding check. Both decoding steps get the
 * count of data characters from data_length, so they agree on where the padding starts.
 */
#include "common/codec/base64.h"

#include <array>

#include "common/platform/invariant.h"

namespace zenk::codec {
namespace {

constexpr char kStandardChars[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrlChars[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Cannot clash with a real entry, since those are 0 to 63.
constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 256> make_table(const char* chars) {
  std::array<std::uint8_t, 256> table{};
  table.fill(kInvalid);
  for (std::uint8_t i = 0; i < 64; ++i) {
    // The cast keeps the index from going negative where char is signed.
    table[static_cast<unsigned char>(chars[i])] = i;
  }
  return table;
}

constexpr auto kStandardTable = make_table(kStandardChars);
constexpr auto kUrlTable = make_table(kUrlChars);

const char* chars_of(Base64Alphabet a) {
  return a == Base64Alphabet::kStandard ? kStandardChars : kUrlChars;
}
const std::array<std::uint8_t, 256>& table_of(Base64Alphabet a) {
  return a == Base64Alphabet::kStandard ? kStandardTable : kUrlTable;
}

// Splits `text` into its data characters and checks the padding rules.
// Returns the number of data characters, or nothing.
std::optional<std::size_t> data_length(std::string_view text, Base64Alphabet a) {
  std::size_t n = text.size();
  if (a == Base64Alphabet::kStandard) {
    if (n % 4 != 0) return std::nullopt;
    // Strips at most two "="; a third stays among the data characters and fails the table lookup
    // in base64_decoded_size.
    std::size_t pad = 0;
    while (pad < 2 && n > pad && text[n - 1 - pad] == '=') ++pad;
    n -= pad;
    // A padded group still needs two or three data characters.
    if (pad != 0 && n % 4 < 2) return std::nullopt;
    if (pad != 0 && (n % 4) + pad != 4) return std::nullopt;
  } else if (n % 4 == 1) {
    // A lone leftover character carries 6 bits, too few for a byte.
    return std::nullopt;
  }
  return n;
}

}  // namespace

std::size_t base64_encoded_size(std::size_t size, Base64Alphabet alphabet) noexcept {
  if (alphabet == Base64Alphabet::kStandard) return (size + 2) / 3 * 4;
  // Four bytes take 4 + 2 = 6 characters here, but 8 with padding.
  return size / 3 * 4 + (size % 3 == 0 ? 0 : size % 3 + 1);
}

void base64_encode_to(std::span<const std::uint8_t> in, char* out,
                      Base64Alphabet alphabet) noexcept {
  const char* chars = chars_of(alphabet);
  std::size_t i = 0;
  for (; i + 3 <= in.size(); i += 3) {
    std::uint32_t v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
    *out++ = chars[(v >> 18) & 63];
    *out++ = chars[(v >> 12) & 63];
    *out++ = chars[(v >> 6) & 63];
    *out++ = chars[v & 63];
  }
  std::size_t rest = in.size() - i;
  if (rest == 0) return;
  // The missing bytes count as zero, which leaves the last character's unused bits zero, as
  // base64_decoded_size demands.
  std::uint32_t v = in[i] << 16;
  if (rest == 2) v |= in[i + 1] << 8;
  *out++ = chars[(v >> 18) & 63];
  *out++ = chars[(v >> 12) & 63];
  if (rest == 2) *out++ = chars[(v >> 6) & 63];
  // The byte 0x41 gives "QQ==" in the standard alphabet and "QQ" in the URL one.
  if (alphabet == Base64Alphabet::kStandard) {
    if (rest == 1) *out++ = '=';
    *out++ = '=';
  }
}

std::optional<std::size_t> base64_decoded_size(std::string_view text,
                                               Base64Alphabet alphabet) noexcept {
  std::optional<std::size_t> n = data_length(text, alphabet);
  if (!n) return std::nullopt;
  const auto& table = table_of(alphabet);
  for (std::size_t i = 0; i < *n; ++i) {
    // Also rejects "=" anywhere but in the stripped padding, and at any place in URL text.
    if (table[static_cast<unsigned char>(text[i])] == kInvalid) return std::nullopt;
  }
  // The bits of the last character that fall outside the last byte must be zero.
  std::size_t tail = *n % 4;
  if (tail != 0) {
    std::uint8_t last = table[static_cast<unsigned char>(text[*n - 1])];
    // Two characters hold 12 bits, 4 of them beyond the single byte; three hold 18, 2 of them
    // beyond the second byte.
    std::uint8_t unused_mask = tail == 2 ? 0x0F : 0x03;
    if ((last & unused_mask) != 0) return std::nullopt;
  }
  return *n / 4 * 3 + (tail == 0 ? 0 : tail - 1);
}

void base64_decode_to(std::string_view text, std::uint8_t* out,
                      Base64Alphabet alphabet) noexcept {
  const auto& table = table_of(alphabet);
  // The caller sized `out` with base64_decoded_size, which accepted `text`.
  const std::optional<std::size_t> length = data_length(text, alphabet);
  // Covers length and padding only; a character outside the alphabet would be decoded as kInvalid
  // without notice.
  ZENK_INVARIANT(length.has_value());
  const std::size_t n = *length;
  std::size_t i = 0;
  auto at = [&](std::size_t k) -> std::uint32_t {
    return table[static_cast<unsigned char>(text[k])];
  };
  for (; i + 4 <= n; i += 4) {
    std::uint32_t v = (at(i) << 18) | (at(i + 1) << 12) | (at(i + 2) << 6) | at(i + 3);
    *out++ = static_cast<std::uint8_t>(v >> 16);
    *out++ = static_cast<std::uint8_t>(v >> 8);
    *out++ = static_cast<std::uint8_t>(v);
  }
  std::size_t tail = n - i;
  // The tail is 0, 2 or 3, because data_length refuses a remainder of 1.
  if (tail >= 2) {
    std::uint32_t v = (at(i) << 18) | (at(i + 1) << 12);
    if (tail == 3) v |= at(i + 2) << 6;
    *out++ = static_cast<std::uint8_t>(v >> 16);
    if (tail == 3) *out++ = static_cast<std::uint8_t>(v >> 8);
  }
}

}  // namespace zenk::codec
