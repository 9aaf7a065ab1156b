// The product's key library: it embeds the file named by the build setting
// ZENK_OWNER_KEYS (and ZENK_TEST_KEY), and the delivered key file is a
// placeholder ring without a test key.
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "update/trust/owner_keys.h"

namespace zenk::update {
namespace {

std::string read(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error) return {};
  std::string bytes(size, '\0');
  std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(size));
  return bytes;
}

TEST(ProductKeys, EmbedsTheConfiguredFile) {
  std::optional<std::string> test_key;
  if (std::string_view(ZENK_TEST_KEY_FILE) != "") test_key = read(ZENK_TEST_KEY_FILE);
  EXPECT_EQ(owner_keys(), parse_owner_keys(read(ZENK_OWNER_KEYS_FILE), test_key));
}

TEST(ProductKeys, DeliveredFileIsAPlaceholder) {
  const std::string file = read(ZENK_DELIVERED_KEYS_FILE);
  ASSERT_FALSE(file.empty());
  const std::optional<OwnerKeys> keys = parse_owner_keys(file, std::nullopt);
  ASSERT_TRUE(keys.has_value());
  EXPECT_TRUE(has_placeholder(*keys));
  EXPECT_FALSE(keys->test.has_value());
}

}  // namespace
}  // namespace zenk::update
