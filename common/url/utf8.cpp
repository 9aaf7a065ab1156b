// UTF-8 well-formedness, by the Encoding standard's decoder: a lead byte sets
// the count of continuation bytes and their first one's narrower range (which
// excludes overlong forms, surrogates and values above U+10FFFF).
#include <cstddef>
#include <string>
#include <string_view>

#include "common/url/internal.h"

namespace zenk::url::internal {
namespace {

// The length of the well-formed sequence at `in[i]`, or 0 when ill-formed;
// `*bad_len` then receives the length of the maximal subpart to replace.
std::size_t sequence_length(std::string_view in, std::size_t i, std::size_t* bad_len) noexcept {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(in[k]); };
  const unsigned char lead = byte(i);
  *bad_len = 1;
  if (lead < 0x80) return 1;
  std::size_t needed = 0;
  unsigned char lower = 0x80, upper = 0xBF;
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
    if (i + k >= in.size()) {
      *bad_len = k;
      return 0;
    }
    const unsigned char c = byte(i + k);
    if (c < lower || c > upper) {
      *bad_len = k;
      return 0;
    }
    lower = 0x80;
    upper = 0xBF;
  }
  return needed + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view in) noexcept {
  std::size_t bad = 0;
  for (std::size_t i = 0; i < in.size();) {
    const std::size_t n = sequence_length(in, i, &bad);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string replace_invalid_utf8(std::string_view in) {
  std::string out;
  out.reserve(in.size() + 8);
  std::size_t bad = 0;
  for (std::size_t i = 0; i < in.size();) {
    const std::size_t n = sequence_length(in, i, &bad);
    if (n == 0) {
      out.append("\xEF\xBF\xBD");
      i += bad;
    } else {
      out.append(in.substr(i, n));
      i += n;
    }
  }
  return out;
}

}  // namespace zenk::url::internal
