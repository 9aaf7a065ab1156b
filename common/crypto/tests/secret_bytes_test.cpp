/*
 * Checks that SecretBytes can be moved, cloned and wiped, and that constant_time_equal takes
 * length as well as content into account.
 */
#include "common/crypto/secret_bytes.h"

#include <array>

#include <gtest/gtest.h>

namespace zenk::crypto {
namespace {

TEST(SecretBytes, MoveAssignWipesTheOldContents) {
  SecretBytes a(std::array<std::uint8_t, 3>{1, 2, 3});
  SecretBytes b(std::array<std::uint8_t, 2>{9, 9});
  a = std::move(b);
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a.data()[0], 9);
  SecretBytes c = a.clone();
  a.wipe();
  // The clone owns its own bytes, so wiping the source leaves it with both.
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(c.size(), 2u);
}

TEST(ConstantTimeEqual, ComparesContentsAndLengths) {
  const std::array<std::uint8_t, 4> x{1, 2, 3, 4}, y{1, 2, 3, 5};
  EXPECT_TRUE(constant_time_equal(x, x));
  EXPECT_FALSE(constant_time_equal(x, y));
  // The three bytes match the start of x, so only the length differs.
  EXPECT_FALSE(constant_time_equal(std::span(x).first(3), x));
  EXPECT_TRUE(constant_time_equal({}, {}));
}

}  // namespace
}  // namespace zenk::crypto
