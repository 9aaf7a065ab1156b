// UTF-8 <-> UTF-16 for the Win32 calls, shared by the Windows implementation
// files. Every text of the portable interfaces is UTF-8; the system's are
// UTF-16.
#ifndef ZENK_COMMON_PLATFORM_WIN32_UTF16_H_
#define ZENK_COMMON_PLATFORM_WIN32_UTF16_H_

#include <string>
#include <string_view>

namespace zenk::platform::win32 {

// widen converts UTF-8 to UTF-16. A byte sequence that is not UTF-8 (a stray
// continuation byte, an overlong form, a surrogate, a value past U+10FFFF, a
// truncated sequence) becomes U+FFFD, one per maximal ill-formed subpart.
[[nodiscard]] std::wstring widen(std::string_view utf8);

// narrow converts UTF-16 to UTF-8. An unpaired surrogate (a high one not
// followed by a low one, or a low one alone) becomes U+FFFD.
[[nodiscard]] std::string narrow(std::wstring_view utf16);

}  // namespace zenk::platform::win32

#endif  // ZENK_COMMON_PLATFORM_WIN32_UTF16_H_
