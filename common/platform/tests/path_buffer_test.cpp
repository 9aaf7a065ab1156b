#include <errno.h>

#include <string>

#include <gtest/gtest.h>

#include "common/platform/path_buffer.h"
#include "common/platform/system_message.h"

namespace zenk::platform {
namespace {

struct RemoveCase {
  const char* path;
  const char* result;
  bool removed;
};

// PathRemoveFileSpecW's rules, with "/" for "\" and "/" for a drive root.
constexpr RemoveCase kRemoveCases[] = {
    {"/a/b/quietlaunch", "/a/b", true},
    {"/quietlaunch", "/", true},
    {"/a/b/", "/a/b", true},
    {"name", "", true},
    {"/", "/", false},
    {"", "", false},
};

TEST(PathBuffer, RemoveFileSpec) {
  for (const auto& c : kRemoveCases) {
    SCOPED_TRACE(c.path);
    std::string path = c.path;
    EXPECT_EQ(remove_file_spec(path), c.removed);
    EXPECT_EQ(path, c.result);
  }
}

TEST(PathBuffer, AppendKeepsOneSeparatorAndTheLimit) {
  std::string path = "/a";
  ASSERT_TRUE(append_path_component(path, "zenk.exe", kMaxPathUnits));
  EXPECT_EQ(path, "/a/zenk.exe");
  path = "/";
  ASSERT_TRUE(append_path_component(path, "zenk.exe", kMaxPathUnits));
  EXPECT_EQ(path, "/zenk.exe");

  // 250 + "/" + 8 = 259 units and the terminator fill the 260-unit buffer.
  const std::string folder = "/" + std::string(249, 'd');
  path = folder;
  ASSERT_TRUE(append_path_component(path, "zenk.exe", kMaxPathUnits));
  EXPECT_EQ(path.size(), 259u);
  path = folder + "d";
  EXPECT_FALSE(append_path_component(path, "zenk.exe", kMaxPathUnits));
  EXPECT_EQ(path, folder + "d");  // unchanged on failure
}

TEST(PathBuffer, OwnPathHonoursTheBuffer) {
  const auto own = own_path_in_buffer(4096);
  ASSERT_TRUE(own.has_value());
  ASSERT_TRUE(own->starts_with('/'));
  EXPECT_TRUE(own_path_in_buffer(own->size() + 1).has_value());
  EXPECT_EQ(own_path_in_buffer(own->size()).error(), ENAMETOOLONG);
}

TEST(SystemMessage, HasNoMessageForZeroOrUnknownCodes) {
  EXPECT_EQ(system_message(ENOENT), std::optional<std::string>("No such file or directory"));
  EXPECT_EQ(system_message(0), std::nullopt);
  EXPECT_EQ(system_message(99'999), std::nullopt);
  EXPECT_EQ(system_message(-1), std::nullopt);
}

}  // namespace
}  // namespace zenk::platform
