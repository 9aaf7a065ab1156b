/*
 * Folds UTF-8 text to lower case one code point at a time: decode reads a code point and moves the
 * index on, lower maps it, and append_utf8 writes it out. An invalid sequence uses up exactly one
 * byte and yields U+FFFD, so the loop in lower_case moves forward on every turn and always ends.
 */
#include "launcher/src/main/lower_case.h"

#include <cstdint>

#include "common/codec/ascii_case.h"
#include "common/platform/utf8_append.h"

namespace zenk::launcher {
namespace {

char32_t lower(char32_t c) {
  if (c < 0x80) return static_cast<unsigned char>(codec::ascii_lower(static_cast<char>(c)));
  if (c < 0xC0) return c;
  if (c <= 0xDE) return c == 0xD7 ? c : c + 32;              // Latin-1, not the sign ×
  if (c >= 0x100 && c <= 0x137) return c | 1;                 // pairs, upper case even
  // The odd member is the capital here: U+0139 becomes U+013A, and U+013A stays.
  if (c >= 0x139 && c <= 0x148) return (c & 1) ? c + 1 : c;   // pairs, upper case odd
  if (c >= 0x14A && c <= 0x177) return c | 1;
  if (c == 0x178) return 0xFF;
  if (c >= 0x179 && c <= 0x17E) return (c & 1) ? c + 1 : c;
  if (c == 0x386) return 0x3AC;
  if (c >= 0x388 && c <= 0x38A) return c + 37;
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return c + 63;
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;  // Greek capitals
  if (c >= 0x400 && c <= 0x40F) return c + 80;                // Cyrillic Ѐ..Џ
  if (c >= 0x410 && c <= 0x42F) return c + 32;                // Cyrillic А..Я
  return c;
}

// Decodes one code point at `i`, advancing it; U+FFFD for an invalid sequence.
char32_t decode(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
  const std::uint8_t b0 = byte(i);
  // The leading bits give the length: 0xC3 >> 5 is 6, so two bytes. A stray continuation byte such
  // as 0x80 matches no case and gives 0.
  std::size_t length = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 0;
  if (length == 0 || i + length > text.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t c = length == 1 ? b0 : b0 & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  // Indexed by length, this refuses overlong forms: C1 81 decodes to 0x41, below the 0x80 that two
  // bytes must reach.
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += length;
  return c;
}

}  // namespace

std::string lower_case(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) platform::append_utf8(out, lower(decode(text, i)));
  return out;
}

}  // namespace zenk::launcher
