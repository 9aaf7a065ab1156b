#include <array>
#include <csignal>
#include <cstdint>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "common/platform/clock.h"
#include "common/platform/env.h"
#include "common/platform/invariant.h"
#include "common/platform/os_error.h"
#include "common/platform/random.h"
#include "common/platform/utf8_append.h"
#include "common/platform/wipe.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <errno.h>
#include <fcntl.h>

#include "common/platform/posix/file_writes.h"
#include "common/platform/posix/unique_fd.h"
#endif

namespace zenk::platform {
namespace {

TEST(Platform, RandomBytesFillsTheWholeBuffer) {
  // 64 zero bytes in a row from a working generator would be a 2^-512 event.
  std::array<std::uint8_t, 64> a{}, b{};
  ASSERT_TRUE(random_bytes(a));
  ASSERT_TRUE(random_bytes(b));
  EXPECT_NE(a, b);
  EXPECT_NE(a, (std::array<std::uint8_t, 64>{}));
  EXPECT_TRUE(random_bytes({}));
}

TEST(Platform, UnixNowIsAfterTheProjectStarted) {
  EXPECT_GT(unix_now(), 1'700'000'000u);
}

#if defined(_WIN32)
TEST(Platform, OsErrorTextHasTheDocumentedForm) {
  // The system's own text (FormatMessageW), trailing line break removed.
  // Its wording is the system's: Wine's message table words it otherwise
  // than Windows does.
  for (const DWORD code : {DWORD{ERROR_FILE_NOT_FOUND}, DWORD{ERROR_ACCESS_DENIED},
                           DWORD{ERROR_SHARING_VIOLATION}}) {
    SCOPED_TRACE(code);
    const std::string text = os_error_text(static_cast<int>(code));
    const std::string suffix = " (os error " + std::to_string(code) + ")";
    ASSERT_GT(text.size(), suffix.size());
    EXPECT_TRUE(text.ends_with(suffix));
    const char last = text[text.size() - suffix.size() - 1];
    EXPECT_NE(last, '\n');
    EXPECT_NE(last, '\r');
    EXPECT_NE(last, ' ');
  }
  // Codes are unsigned 32-bit numbers on Windows.
  EXPECT_TRUE(os_error_text(-1).ends_with(" (os error 4294967295)"));
}
#else
TEST(Platform, OsErrorTextHasTheDocumentedForm) {
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(EACCES), "Permission denied (os error 13)");
}
#endif

TEST(Platform, EnvDistinguishesUnsetFromEmpty) {
  ASSERT_TRUE(set_env("ZENK_TEST_EMPTY", ""));
  ASSERT_TRUE(unset_env("ZENK_TEST_UNSET"));
  EXPECT_EQ(get_env("ZENK_TEST_EMPTY"), std::optional<std::string>(""));
  EXPECT_EQ(get_env("ZENK_TEST_UNSET"), std::nullopt);
  ASSERT_TRUE(set_env("ZENK_TEST_TEXT", "caf\xC3\xA9"));
  EXPECT_EQ(get_env("ZENK_TEST_TEXT"), std::optional<std::string>("caf\xC3\xA9"));
  EXPECT_TRUE(unset_env("ZENK_TEST_TEXT"));
  EXPECT_EQ(get_env("ZENK_TEST_TEXT"), std::nullopt);
  unset_env("ZENK_TEST_EMPTY");
}

TEST(Platform, WipeClearsTheWholeCapacity) {
  SecretString s(100, 'x');
  s.resize(10);
  const char* data = s.data();
  const std::size_t capacity = s.capacity();
  wipe(s);
  EXPECT_TRUE(s.empty());
  for (std::size_t i = 0; i < capacity; ++i) ASSERT_EQ(data[i], 0) << i;
}

// A broken invariant ends the process with its place and condition, in the
// optimised build too.
TEST(Invariant, EndsTheProcessWithAMessage) {
  ZENK_INVARIANT(1 + 1 == 2);
  // The report names this file, the check's own line and its condition, in
  // one line.
  const int line = __LINE__ + 1;
  const auto broken = [] { ZENK_INVARIANT(1 + 1 == 3); };
#if defined(_WIN32)
  const auto ended = ::testing::ExitedWithCode(3);  // abort()
  const std::string end;  // gtest's simple expressions there: no line end
#else
  const auto ended = ::testing::KilledBySignal(SIGABRT);
  const std::string end = "\n$";
#endif
  EXPECT_EXIT(broken(), ended,
              "^invariant broken at .*platform_test\\.cpp:" + std::to_string(line) +
                  ": 1 \\+ 1 == 3" + end);
}

// The boundaries of each length of the encoding (Unicode table 3-6).
TEST(Platform, AppendUtf8WritesEachLengthOfTheEncoding) {
  struct Case {
    char32_t c;
    std::string_view utf8;
  };
  constexpr Case kCases[] = {
      {U'\0', std::string_view("\0", 1)}, {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},             {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},        {0xFFFD, "\xEF\xBF\xBD"},
      {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : kCases) {
    std::string out = "x";
    append_utf8(out, c.c);
    EXPECT_EQ(out, "x" + std::string(c.utf8)) << static_cast<std::uint32_t>(c.c);
  }
}

TEST(Platform, OsErrorNamesTheOperationAndThePath) {
  const OsError error = os_error_at(5, OsOperation::kFsync, "/var/zenk/state.json");
  EXPECT_EQ(error.code, 5);
  EXPECT_EQ(os_error_text(error), "fsync /var/zenk/state.json: " + os_error_text(5));
  EXPECT_EQ(display_text(OsOperation::kWrite), "write");
  EXPECT_EQ(display_text(OsOperation::kClose), "close");
}

#if !defined(_WIN32)
TEST(Platform, WriteAllReportsTheWriteAndThePath) {
  // A descriptor open for reading only refuses every write.
  const UniqueFd fd(open_retrying("/dev/null", O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(fd);
  const std::uint8_t bytes[] = {1, 2, 3};
  const auto written = write_all(fd.get(), bytes, "/dev/null");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code, EBADF);
  EXPECT_EQ(written.error().operation, OsOperation::kWrite);
  EXPECT_EQ(written.error().path, "/dev/null");
  EXPECT_TRUE(write_all(fd.get(), {}, "/dev/null"));  // nothing to write
}
#endif

}  // namespace
}  // namespace zenk::platform
