// Writing a code point as UTF-8: the one encoder of the project, shared by the
// JSON reader's escapes, the Windows UTF-16 conversion and the launcher's
// path folding. It sits in the platform layer because the Windows
// conversion below every other library needs it.
#ifndef ZENK_COMMON_PLATFORM_UTF8_APPEND_H_
#define ZENK_COMMON_PLATFORM_UTF8_APPEND_H_

namespace zenk::platform {

// append_utf8 appends the UTF-8 form of `c` (1 to 4 bytes) to `out`, any
// string type with push_back(char). It writes straight into `out`, so a
// string in zeroing storage keeps every byte of a secret there. `c` must be
// a scalar value (at most U+10FFFF, not a surrogate); callers check that.
template <typename String>
void append_utf8(String& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_UTF8_APPEND_H_
