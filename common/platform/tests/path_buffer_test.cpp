/*
 * Checks the helpers that edit paths under a length limit, the lookup of the program's own path,
 * and the system's error texts. Each platform supplies its own case table, root, folder and
 * separator, so the removal and append tests run the same steps on both. Limits count the
 * terminator, so a path may be at most one unit shorter than its buffer.
 */
#include <string>

#include <gtest/gtest.h>

#include "common/platform/path_buffer.h"
#include "common/platform/system_message.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <errno.h>
#endif

namespace zenk::platform {
namespace {

// In the tables below, removed is false exactly where the path stays as it was: a bare root and
// the empty string. An empty result can still count as a removal, as for a name with no folder.
struct RemoveCase {
  const char* path;
  const char* result;
  bool removed;
};

#if defined(_WIN32)
// PathRemoveFileSpecW itself.
constexpr RemoveCase kRemoveCases[] = {
    {"C:\\a\\b\\quietlaunch.exe", "C:\\a\\b", true},
    {"C:\\quietlaunch.exe", "C:\\", true},
    {"C:\\a\\b\\", "C:\\a\\b", true},
    {"name", "", true},
    {"C:\\", "C:\\", false},
    {"", "", false},
};
// The root ends in a separator and the folder does not, which gives the append test its two cases.
constexpr const char* kRoot = "C:\\";
constexpr const char* kFolder = "C:\\a";
constexpr char kSeparator = '\\';
#else
// PathRemoveFileSpecW's rules, with "/" for "\" and "/" for a drive root.
constexpr RemoveCase kRemoveCases[] = {
    {"/a/b/quietlaunch", "/a/b", true},
    {"/quietlaunch", "/", true},
    {"/a/b/", "/a/b", true},
    {"name", "", true},
    {"/", "/", false},
    {"", "", false},
};
constexpr const char* kRoot = "/";
constexpr const char* kFolder = "/a";
constexpr char kSeparator = '/';
#endif

TEST(PathBuffer, RemoveFileSpec) {
  for (const auto& c : kRemoveCases) {
    SCOPED_TRACE(c.path);
    std::string path = c.path;
    EXPECT_EQ(remove_file_spec(path), c.removed);
    EXPECT_EQ(path, c.result);
  }
}

TEST(PathBuffer, AppendKeepsOneSeparatorAndTheLimit) {
  std::string path = kFolder;
  ASSERT_TRUE(append_path_component(path, "zenk.exe", kMaxPathUnits));
  EXPECT_EQ(path, std::string(kFolder) + kSeparator + "zenk.exe");
  path = kRoot;
  ASSERT_TRUE(append_path_component(path, "zenk.exe", kMaxPathUnits));
  EXPECT_EQ(path, std::string(kRoot) + "zenk.exe");

  // 250 + separator + 8 = 259 units and the terminator fill the 260-unit
  // buffer.
  const std::string folder = kRoot + std::string(250 - std::string(kRoot).size(), 'd');
  // The root's length is taken off the fill, so the folder has 250 units on both platforms: 3 +
  // 247 on Windows, 1 + 249 elsewhere.
  path = folder;
  ASSERT_TRUE(append_path_component(path, "zenk.exe", kMaxPathUnits));
  EXPECT_EQ(path.size(), 259u);
  // One unit more gives 251 + 1 + 8 = 260, which leaves no room for the terminator.
  path = folder + "d";
  EXPECT_FALSE(append_path_component(path, "zenk.exe", kMaxPathUnits));
  EXPECT_EQ(path, folder + "d");  // unchanged on failure
}

// The first call learns the path's length with ample room, then the exact limits are tried: size +
// 1 just fits the path and its terminator, while size is one short and must give an error, not a
// shortened path.
TEST(PathBuffer, OwnPathHonoursTheBuffer) {
#if defined(_WIN32)
  // Units are UTF-16 units; the test's own path is ASCII.
  const auto own = own_path_in_buffer(4096);
  ASSERT_TRUE(own.has_value());
  ASSERT_EQ(own->at(1), ':');
  EXPECT_TRUE(own_path_in_buffer(own->size() + 1).has_value());
  EXPECT_EQ(own_path_in_buffer(own->size()).error(), static_cast<int>(ERROR_INSUFFICIENT_BUFFER));
#else
  const auto own = own_path_in_buffer(4096);
  ASSERT_TRUE(own.has_value());
  ASSERT_TRUE(own->starts_with('/'));
  EXPECT_TRUE(own_path_in_buffer(own->size() + 1).has_value());
  EXPECT_EQ(own_path_in_buffer(own->size()).error(), ENAMETOOLONG);
#endif
}

TEST(SystemMessage, HasNoMessageForZeroOrUnknownCodes) {
#if defined(_WIN32)
  // FormatMessageW's text keeps the line break the table ends it with.
  const auto text = system_message(ERROR_FILE_NOT_FOUND);
  ASSERT_TRUE(text.has_value());
  EXPECT_TRUE(text->ends_with("\r\n")) << *text;
#else
  EXPECT_EQ(system_message(ENOENT), std::optional<std::string>("No such file or directory"));
#endif
  // The systems do have a text for code 0, one that speaks of success, so it must be held back on
  // purpose.
  EXPECT_EQ(system_message(0), std::nullopt);
  EXPECT_EQ(system_message(99'999), std::nullopt);
  EXPECT_EQ(system_message(-1), std::nullopt);
}

}  // namespace
}  // namespace zenk::platform
