#include "common/platform/win32/utf16.h"

#include <cstdint>

#include "common/platform/utf8_append.h"

namespace zenk::platform::win32 {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void append_utf16(std::wstring& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<wchar_t>(c));
    return;
  }
  c -= 0x10000;
  out.push_back(static_cast<wchar_t>(0xD800 + (c >> 10)));
  out.push_back(static_cast<wchar_t>(0xDC00 + (c & 0x3FF)));
}

bool is_continuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

}  // namespace

std::wstring widen(std::string_view utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<std::uint8_t>(utf8[i]);
    if (lead < 0x80) {
      out.push_back(static_cast<wchar_t>(lead));
      ++i;
      continue;
    }
    // The well-formed sequences of the Unicode standard (table 3-7): the
    // range of the second byte depends on the lead byte, the others are
    // plain continuation bytes.
    std::size_t length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    char32_t c = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      c = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      c = lead & 0x07;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      out.push_back(static_cast<wchar_t>(kReplacement));
      ++i;
      continue;
    }
    std::size_t taken = 1;
    bool valid = true;
    for (; taken < length; ++taken) {
      if (i + taken >= utf8.size()) {
        valid = false;
        break;
      }
      const auto b = static_cast<std::uint8_t>(utf8[i + taken]);
      const bool in_range = taken == 1 ? (b >= low && b <= high) : is_continuation(b);
      if (!in_range) {
        valid = false;
        break;
      }
      c = (c << 6) | (b & 0x3F);
    }
    // An ill-formed sequence is replaced as far as it was a valid prefix;
    // the byte that broke it starts the next sequence.
    append_utf16(out, valid ? c : kReplacement);
    i += taken;
  }
  return out;
}

std::string narrow(std::wstring_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const auto unit = static_cast<char32_t>(static_cast<std::uint16_t>(utf16[i]));
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size()) {
      const auto next = static_cast<char32_t>(static_cast<std::uint16_t>(utf16[i + 1]));
      if (next >= 0xDC00 && next <= 0xDFFF) {
        append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
        ++i;
        continue;
      }
    }
    append_utf8(out, unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : unit);
  }
  return out;
}

}  // namespace zenk::platform::win32
