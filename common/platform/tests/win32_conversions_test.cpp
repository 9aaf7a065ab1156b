// The Windows-only pieces of the platform layer that need no other
// program: UTF-16 conversions and command-line quoting.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/platform/win32/argument_quoting.h"
#include "common/platform/win32/utf16.h"

namespace zenk::platform::win32 {
namespace {

struct NarrowCase {
  std::wstring utf16;
  std::string utf8;
};

TEST(Utf16, UnpairedSurrogatesBecomeReplacementCharacters) {
  const std::vector<NarrowCase> cases = {
      {L"", ""},
      {L"abc", "abc"},
      {L"caf\u00e9", "caf\xC3\xA9"},
      {L"\u20ac", "\xE2\x82\xAC"},
      {std::wstring{wchar_t(0xD83D), wchar_t(0xDD11)}, "\xF0\x9F\x94\x91"},  // a pair
      {std::wstring{wchar_t(0xD83D)}, "\xEF\xBF\xBD"},                      // high alone
      {std::wstring{wchar_t(0xDD11)}, "\xEF\xBF\xBD"},                      // low alone
      {std::wstring{wchar_t(0xD83D), L'x'}, "\xEF\xBF\xBDx"},              // high, then no low
      {std::wstring{wchar_t(0xDD11), wchar_t(0xD83D)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},  // reversed
      {std::wstring{L'a', wchar_t(0), L'b'}, std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(narrow(c.utf16), c.utf8);
  }
}

struct WidenCase {
  std::string utf8;
  std::wstring utf16;
};

TEST(Utf16, IllFormedUtf8BecomesReplacementCharacters) {
  const std::wstring r(1, wchar_t(0xFFFD));
  const std::vector<WidenCase> cases = {
      {"caf\xC3\xA9", L"caf\u00e9"},
      {"\xF0\x9F\x94\x91", std::wstring{wchar_t(0xD83D), wchar_t(0xDD11)}},
      {"\x80", r},                       // a stray continuation byte
      {"\xC0\xAF", r + r},               // an overlong form
      {"\xED\xA0\x80", r + r + r},       // an encoded surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // past U+10FFFF
      {"\xE2\x82", r},                   // cut short at the end
      {"\xE2\x82x", r + L"x"},           // cut short by another character
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(widen(c.utf8), c.utf16);
  }
}

// Every argument must come back out of CommandLineToArgvW as it went in.
TEST(ArgumentQuoting, ParsesBackUnchanged) {
  const std::vector<std::string> arguments = {
      "plain", "", "a b", "tab\there", "\"", "\"quoted\"", "back\\slash", "trailing\\",
      "trailing two\\\\", "\\\"", "a\\\\\"b", "\\\\server\\share\\", "%PATH%", "x&y|z^w",
      "caf\xC3\xA9", "new\nline", "\v"};
  const std::wstring program = L"C:\\Program Files\\Zenk\\zenk.exe";
  std::wstring line = command_line(program, arguments);
  int count = 0;
  wchar_t** parsed = ::CommandLineToArgvW(line.c_str(), &count);
  ASSERT_NE(parsed, nullptr);
  ASSERT_EQ(count, static_cast<int>(arguments.size()) + 1);
  EXPECT_EQ(std::wstring(parsed[0]), program);
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    SCOPED_TRACE(arguments[i]);
    EXPECT_EQ(narrow(parsed[i + 1]), arguments[i]);
  }
  ::LocalFree(parsed);
}

TEST(ArgumentQuoting, PlainArgumentsStayUnquoted) {
  std::wstring line;
  append_quoted_argument(line, L"-profile");
  EXPECT_EQ(line, L"-profile");
  line.clear();
  append_quoted_argument(line, L"C:\\a b\\");
  EXPECT_EQ(line, L"\"C:\\a b\\\\\"");
}

}  // namespace
}  // namespace zenk::platform::win32
