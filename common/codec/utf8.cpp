#include "common/codec/utf8.h"

namespace zenk::codec {
namespace {

// Reads the sequence at the start of a non-empty `text` as a decoder does: the
// lead byte sets the count of continuation bytes and the narrower range of
// the first one (which excludes overlong forms, surrogates and values above
// U+10FFFF). Returns the sequence's length when it is well-formed, else 0 with
// `*subpart` set to the length of the maximal subpart.
std::size_t scan(std::string_view text, std::size_t* subpart) noexcept {
  const auto* u = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char lead = u[0];
  *subpart = 1;
  if (lead < 0x80) return 1;
  std::size_t needed = 0;
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= needed; ++k) {
    if (k >= text.size() || u[k] < lower || u[k] > upper) {
      *subpart = k;
      return 0;
    }
    lower = 0x80;
    upper = 0xBF;
  }
  *subpart = needed + 1;
  return needed + 1;
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view text) noexcept {
  if (text.empty()) return 0;
  std::size_t subpart = 0;
  return scan(text, &subpart);
}

std::size_t utf8_maximal_subpart(std::string_view text) noexcept {
  if (text.empty()) return 0;
  std::size_t subpart = 0;
  (void)scan(text, &subpart);
  return subpart;
}

bool is_valid_utf8(std::string_view text) noexcept {
  while (!text.empty()) {
    // ASCII runs are the common case.
    if (static_cast<unsigned char>(text.front()) < 0x80) {
      text.remove_prefix(1);
      continue;
    }
    std::size_t n = utf8_sequence_length(text);
    if (n == 0) return false;
    text.remove_prefix(n);
  }
  return true;
}

std::size_t utf8_code_points(std::string_view text) noexcept {
  std::size_t count = 0;
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

std::string_view utf8_prefix(std::string_view text, std::size_t count) noexcept {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A character starts at every byte that is not a continuation byte.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (seen == count) return text.substr(0, i);
      ++seen;
    }
  }
  return text;
}

}  // namespace zenk::codec
