// quietlaunch run as a process from real temp folders, with the fake engine
// beside it.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/platform/captured_run.h"
#include "testing/fake_engine/engine_folder.h"

namespace zenk::quietlaunch {
namespace {

namespace fs = std::filesystem;
using testing::EngineFolder;

constexpr const char* kTitle = "zenk quietlaunch.exe: ";

// A folder below `base` whose path is exactly `length` bytes long.
std::string folder_of_length(const std::string& base, std::size_t length) {
  std::string path = base;
  EXPECT_LT(path.size() + 1, length);
  while (path.size() < length) {
    const std::size_t room = length - path.size() - 1;
    std::size_t n = std::min<std::size_t>(room, 200);
    if (room - n == 1) --n;  // leave room for one more "/" and a name
    path += "/" + std::string(n, 'd');
  }
  return path;
}

platform::CapturedRun run(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& working_folder = {}) {
  platform::CapturedRunOptions options;
  options.working_folder = working_folder;
  options.environment = {{"ZENK_FAKE_ENGINE_RECORD", "ZENK_TEST_MARK"},
                         {"ZENK_TEST_MARK", "inherited"}};
  auto result = platform::run_captured(program, arguments, "", options);
  EXPECT_TRUE(result.has_value());
  return result.value_or(platform::CapturedRun{});
}

struct ArgumentsCase {
  const char* name;
  std::vector<std::string> arguments;
};

void PrintTo(const ArgumentsCase& c, std::ostream* os) { *os << c.name; }

const ArgumentsCase kArgumentsCases[] = {
    {"None", {}},
    {"WebAddress", {"https://example.com/?q=a b"}},
    {"QuotesAndBlanks", {"\"a  b\"", "c   d", "e\"f", "\\\"", "  ", "", "-url", "x\ny"}},
};

class QuietlaunchArguments : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(QuietlaunchArguments, ReachTheEngineUnchanged) {
  const EngineFolder folder;
  const std::string program = folder.copy_program(ZENK_QUIETLAUNCH_PROGRAM, "quietlaunch");
  const std::string engine = folder.add_fake_engine();
  const std::string working = folder.path() + "/elsewhere";
  fs::create_directory(working);

  const auto result = run(program, GetParam().arguments, working);
  EXPECT_EQ(result.exit_code, 0u);
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.output, "");

  const auto calls = testing::read_engine_calls(engine);
  ASSERT_EQ(calls.size(), 1u);
  std::vector<std::string> expected = {"-private-window"};
  expected.insert(expected.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  EXPECT_EQ(calls[0].arguments, expected);
  EXPECT_EQ(calls[0].program, engine);
  // The engine runs in the launcher's own current folder and environment.
  EXPECT_EQ(calls[0].folder, working);
  EXPECT_EQ(calls[0].environment,
            (decltype(calls[0].environment){{"ZENK_TEST_MARK", "inherited"}}));
}

INSTANTIATE_TEST_SUITE_P(CommandLines, QuietlaunchArguments, ::testing::ValuesIn(kArgumentsCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Quietlaunch, MissingEngineShowsTheSystemTextAndExitsWithItsCode) {
  const EngineFolder folder;
  const std::string program = folder.copy_program(ZENK_QUIETLAUNCH_PROGRAM, "quietlaunch");
  const auto result = run(program, {"https://example.com/"});
  EXPECT_EQ(result.exit_code, 2u);  // ENOENT, as ERROR_FILE_NOT_FOUND
  EXPECT_EQ(result.error, std::string(kTitle) +
                              "No such file or directory\n\n89d2ca2c-0860-11ed-883c-bf345b8391bc\n");
}

TEST(Quietlaunch, EngineThatCannotRunShowsTheSystemText) {
  const EngineFolder folder;
  const std::string program = folder.copy_program(ZENK_QUIETLAUNCH_PROGRAM, "quietlaunch");
  std::ofstream(folder.path() + "/zenk.exe") << "not a program";
  const auto result = run(program, {});
  EXPECT_EQ(result.exit_code, 13u);  // EACCES
  EXPECT_EQ(result.error,
            std::string(kTitle) + "Permission denied\n\n89d2ca2c-0860-11ed-883c-bf345b8391bc\n");
}

// The 260-unit buffer, terminator included, at both of its limits.
struct LengthCase {
  const char* name;
  std::size_t folder_length;
  const char* program_name;
  std::uint32_t exit_code;
  const char* message;  // null: the engine starts
};

void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

const LengthCase kLengthCases[] = {
    // Own path of 259 bytes ("/quietlaunch" is 12): it fits.
    {"OwnPathFits", 247, "quietlaunch", 0, nullptr},
    // Own path of 260 bytes: GetModuleFileNameW's truncation.
    {"OwnPathTooLong", 248, "quietlaunch", 36,
     "File name too long\n\n844fa30e-0860-11ed-898b-373276936058"},
    // A short program name in a long folder: the folder and "/zenk.exe" make
    // 259 bytes, which fit...
    {"EnginePathFits", 250, "q", 0, nullptr},
    // ...and 260 bytes, which do not.
    {"EnginePathTooLong", 251, "q", 1, "8964fd30-0860-11ed-8374-576505ba4488"},
};

class QuietlaunchPathLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(QuietlaunchPathLength, FollowsTheBufferLimit) {
  const LengthCase& c = GetParam();
  const EngineFolder base;
  const std::string folder = folder_of_length(base.path(), c.folder_length);
  ASSERT_EQ(folder.size(), c.folder_length);
  const std::string program = base.copy_program(ZENK_QUIETLAUNCH_PROGRAM, c.program_name, folder);
  const std::string engine = base.add_fake_engine(folder);

  const auto result = run(program, {"https://example.com/"});
  EXPECT_EQ(result.exit_code, c.exit_code);
  const auto calls = testing::read_engine_calls(engine);
  if (c.message == nullptr) {
    EXPECT_EQ(result.error, "");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].program, engine);
  } else {
    EXPECT_EQ(result.error, std::string(kTitle) + c.message + "\n");
    EXPECT_TRUE(calls.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Buffer, QuietlaunchPathLength, ::testing::ValuesIn(kLengthCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zenk::quietlaunch
