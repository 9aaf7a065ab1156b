#include <errno.h>

#include <array>
#include <cstdint>

#include <gtest/gtest.h>

#include "common/platform/clock.h"
#include "common/platform/env.h"
#include "common/platform/os_error.h"
#include "common/platform/random.h"
#include "common/platform/wipe.h"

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

TEST(Platform, OsErrorTextHasTheDocumentedForm) {
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(EACCES), "Permission denied (os error 13)");
}

TEST(Platform, EnvDistinguishesUnsetFromEmpty) {
  ::setenv("ZENK_TEST_EMPTY", "", 1);
  ::unsetenv("ZENK_TEST_UNSET");
  EXPECT_EQ(get_env("ZENK_TEST_EMPTY"), std::optional<std::string>(""));
  EXPECT_EQ(get_env("ZENK_TEST_UNSET"), std::nullopt);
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

}  // namespace
}  // namespace zenk::platform
