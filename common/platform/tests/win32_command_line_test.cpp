// The program's command line split without SHELL32, against
// CommandLineToArgvW: every line the split takes must come out as
// CommandLineToArgvW has it, and every line it declines goes to
// CommandLineToArgvW.
#include <windows.h>
#include <shellapi.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/platform/win32/command_line_split.h"
#include "common/platform/win32/utf16.h"

namespace zenk::platform::win32 {
namespace {

// The arguments after the program's name as CommandLineToArgvW splits `line`.
std::vector<std::string> shell_arguments(const std::wstring& line) {
  // CommandLineToArgvW sets this to the number of words, the program's name included, so a line
  // without arguments gives 1 and an empty result.
  int count = 0;
  wchar_t** words = ::CommandLineToArgvW(line.c_str(), &count);
  // EXPECT and not ASSERT, because gtest's fatal assertions need a function that returns void.
  // After a null result the loop below makes no pass and the list stays empty.
  EXPECT_NE(words, nullptr);
  std::vector<std::string> arguments;
  // Word 0 is the program's name, which split_plain_command_line leaves out as well. Both sides go
  // through narrow, so the test compares UTF-8 texts.
  for (int i = 1; words != nullptr && i < count; ++i) arguments.push_back(narrow(words[i]));
  ::LocalFree(words);
  return arguments;
}

// One whole command line, program's name included, and whether split_plain_command_line must take
// it; `what` labels the case in a failure message.
struct SplitCase {
  const char* what;
  std::wstring line;
  bool ours;  // split without CommandLineToArgvW
};

// Builds the very long lines: " a\b\té" 6000 times is 36,000 units and splits into 12,000
// arguments, since each piece holds a blank and a tab.
std::wstring repeated(const std::wstring& piece, int times) {
  std::wstring out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// No expected arguments are written down: the reference is a live call of CommandLineToArgvW on
// the same line. A case states only whether the split takes the line.
TEST(CommandLineSplit, AgreesWithCommandLineToArgvW) {
  // Ends at its closing quote, so the first character appended to it matters: a blank or a tab
  // lets the split go on to the arguments, where a further quote still makes it decline.
  const std::wstring quoted_program = L"\"C:\\Program Files\\Zenk\\zenk-browser.exe\"";
  // The split finds the end of the name first. In `   zenk-browser.exe a b` a blank stands at
  // index 0, so the name is empty and three arguments come out. In `"C:\Program Files\Zenk\" a b`
  // the backslash does not escape the quote, which leaves a and b. The search for control
  // characters starts after a quoted name, so \x01 inside one passes, while \x1b in an unquoted
  // name declines the line. For an empty line CommandLineToArgvW gives just the running program's
  // path, so both sides have no arguments.
  const std::vector<SplitCase> cases = {
      // Plain words, blanks and tabs.
      {"no arguments", L"zenk-browser.exe", true},
      {"empty line", L"", true},
      {"only blanks", L"   ", true},
      {"only a tab", L"\t", true},
      {"plain words", L"zenk-browser.exe --verify-install -profile x", true},
      {"runs of blanks and tabs", L"zenk-browser.exe   a \t\t b\t \tc", true},
      {"trailing blanks", L"zenk-browser.exe a  \t ", true},
      {"leading blanks: the name is empty", L"   zenk-browser.exe a b", true},
      {"leading tab", L"\tzenk-browser.exe a", true},
      {"name ends at a tab", L"zenk-browser.exe\ta\tb", true},
      // Program names.
      {"quoted name alone", quoted_program, true},
      {"quoted name, arguments", quoted_program + L" -profile C:\\p", true},
      {"quoted name, a tab", quoted_program + L"\t-x", true},
      {"quoted name ends at the first quote, backslash or not",
       L"\"C:\\Program Files\\Zenk\\\" a b", true},
      {"empty quoted name", L"\"\" a", true},
      {"quoted name with a control character", L"\"a\x01z.exe\" b", true},
      {"quoted name, a word right after it", L"\"zenk-browser.exe\"x y", false},
      {"quoted name never closed", L"\"C:\\Program Files\\zenk.exe a b", false},
      {"quote inside an unquoted name", L"C:\\Program\" Files\"\\zenk.exe a", false},
      {"quoted name after a blank", L" \"zenk-browser.exe\" a", false},
      // Quotes in arguments.
      {"quoted argument", L"zenk-browser.exe \"a b\" c", false},
      {"quotes in the middle of a word", L"zenk-browser.exe a\"b c\"d e", false},
      {"empty quoted argument", L"zenk-browser.exe \"\" x", false},
      {"one backslash before a quote", L"zenk-browser.exe a\\\"b c", false},
      {"two backslashes before a quote", L"zenk-browser.exe a\\\\\"b c\" d", false},
      {"three backslashes before a quote", L"zenk-browser.exe a\\\\\\\"b c", false},
      {"four backslashes before a quote", L"zenk-browser.exe a\\\\\\\\\"b c\" d", false},
      {"doubled quote inside quotes", L"zenk-browser.exe \"a\"\"b\" c", false},
      {"three quotes", L"zenk-browser.exe \"\"\" y z", false},
      {"four quotes", L"zenk-browser.exe \"\"\"\" y", false},
      {"unbalanced quote", L"zenk-browser.exe \"a b", false},
      {"quote at the end", L"zenk-browser.exe a\"", false},
      {"quoted name, quoted argument", quoted_program + L" \"C:\\a b\\\\\"", false},
      // Backslashes that no quote follows stay as they are.
      {"backslashes not before quotes",
       L"zenk-browser.exe C:\\dir\\ \\\\server\\share\\ a\\\\b \\ \\\\\\", true},
      {"backslashes in a quoted name's arguments", quoted_program + L" C:\\a\\\\ \\", true},
      // Control characters other than tabs: CommandLineToArgvW decides.
      {"line feed", L"zenk-browser.exe a\nb", false},
      {"carriage return", L"zenk-browser.exe a\r\nb", false},
      {"vertical tab", L"zenk-browser.exe a\vb", false},
      {"control character in the name", L"zenk\x1b.exe a", false},
      // Text beyond ASCII; only blanks and tabs separate.
      {"accents and CJK", L"zenk-browser.exe caf\u00e9 \u65e5\u672c\u8a9e", true},
      {"surrogate pair", L"zenk-browser.exe \U0001F511 k\U0001F511y", true},
      {"unpaired surrogates",
       std::wstring(L"zenk-browser.exe a") + wchar_t(0xD83D) + L" " + wchar_t(0xDD11) + L"b", true},
      {"no-break and ideographic spaces are not blanks",
       L"zenk-browser.exe a\u00a0b c\u3000d \u2003e", true},
      {"quoted name beyond ASCII", L"\"C:\\Users\\J\u00f6rg\\zenk.exe\" \u00e9t\u00e9", true},
      // Very long lines.
      {"one long argument", L"zenk-browser.exe " + std::wstring(30000, L'x'), true},
      {"many arguments", L"zenk-browser.exe" + repeated(L" a\\b\t\u00e9", 6000), true},
      {"many quoted arguments", L"zenk-browser.exe" + repeated(L" \"a b\" c\\\"", 3000), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<std::vector<std::string>> ours = split_plain_command_line(c.line);
    // Checked both ways: taking a line marked false fails here even if its arguments would match.
    EXPECT_EQ(ours.has_value(), c.ours);
    if (ours) {
      EXPECT_EQ(*ours, shell_arguments(c.line));
    }
  }
}

}  // namespace
}  // namespace zenk::platform::win32
