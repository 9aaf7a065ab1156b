// quietlaunch run as a process from real temp folders, with the fake engine
// beside it.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/platform/path.h"
#include "common/platform/system_message.h"
#include "testing/fake_engine/engine_folder.h"
#include "testing/core/answered_run.h"
#include "testing/core/captured_run.h"

namespace zenk::quietlaunch {
namespace {

namespace fs = std::filesystem;
using testing::EngineFolder;

constexpr const char* kTitle = "zenk quietlaunch.exe: ";

// The program's own file name: "quietlaunch" here, "quietlaunch.exe" on
// Windows, where a program is started by its full file name.
std::string program_name(std::string_view base) {
  return std::string(base) + std::string(platform::kExecutableSuffix);
}

// The error codes of the failure sites, and the message that shows them:
// the system's text (on Windows FormatMessageW's, with its line break),
// two line feeds and the site's identifier.
#if defined(_WIN32)
constexpr int kEngineMissing = 2;        // ERROR_FILE_NOT_FOUND
constexpr int kEngineNotAProgram = 193;  // ERROR_BAD_EXE_FORMAT
constexpr int kOwnPathTooLong = 122;     // ERROR_INSUFFICIENT_BUFFER
#else
constexpr int kEngineMissing = 2;        // ENOENT
constexpr int kEngineNotAProgram = 13;   // EACCES
constexpr int kOwnPathTooLong = 36;      // ENAMETOOLONG
#endif

std::string message(int code, const std::string& identifier) {
  return platform::system_message(code).value_or("(no system text)") + "\n\n" + identifier;
}

// A folder below `base` whose path is exactly `length` bytes long.
std::string folder_of_length(const std::string& base, std::size_t length) {
  std::string path = base;
  EXPECT_LT(path.size() + 1, length);
  while (path.size() < length) {
    const std::size_t room = length - path.size() - 1;
    std::size_t n = std::min<std::size_t>(room, 200);
    if (room - n == 1) --n;  // leave room for one more "/" and a name
    path += platform::kPathSeparator + std::string(n, 'd');
  }
  return path;
}

zenk::testing::CapturedRun run(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& working_folder = {}) {
  zenk::testing::CapturedRunOptions options;
  options.working_folder = working_folder;
  options.environment = {{"ZENK_FAKE_ENGINE_RECORD", "ZENK_TEST_MARK"},
                         {"ZENK_TEST_MARK", "inherited"}};
  const EngineFolder scratch;
  auto result = ::zenk::testing::run_answering_boxes(program, arguments, "", options, scratch.path());
  EXPECT_TRUE(result.has_value());
  return result.value_or(zenk::testing::CapturedRun{});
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
  const std::string program =
      folder.copy_program(ZENK_QUIETLAUNCH_PROGRAM, program_name("quietlaunch"));
  const std::string engine = folder.add_fake_engine();
  const std::string working = platform::join_path(folder.path(), "elsewhere");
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
  const std::string program =
      folder.copy_program(ZENK_QUIETLAUNCH_PROGRAM, program_name("quietlaunch"));
  const auto result = run(program, {"https://example.com/"});
  EXPECT_EQ(result.exit_code, static_cast<std::uint32_t>(kEngineMissing));
  EXPECT_EQ(result.error,
            kTitle + message(kEngineMissing, "89d2ca2c-0860-11ed-883c-bf345b8391bc") + "\n");
}

TEST(Quietlaunch, EngineThatCannotRunShowsTheSystemText) {
  const EngineFolder folder;
  const std::string program =
      folder.copy_program(ZENK_QUIETLAUNCH_PROGRAM, program_name("quietlaunch"));
  std::ofstream(platform::join_path(folder.path(), "zenk.exe")) << "not a program";
  const auto result = run(program, {});
  EXPECT_EQ(result.exit_code, static_cast<std::uint32_t>(kEngineNotAProgram));
  EXPECT_EQ(result.error,
            kTitle + message(kEngineNotAProgram, "89d2ca2c-0860-11ed-883c-bf345b8391bc") + "\n");
}

// The 260-unit buffer, terminator included, at both of its limits.
struct LengthCase {
  const char* name;
  std::size_t folder_length;  // for a program name without suffix
  const char* program_name;
  int exit_code;
  const char* identifier;  // null: the engine starts
  bool own_path;           // the case is about the program's own path (else the engine's)
};

void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

const LengthCase kLengthCases[] = {
    // Own path of 259 bytes ("/quietlaunch" is 12): it fits.
    {"OwnPathFits", 247, "quietlaunch", 0, nullptr, true},
    // Own path of 260 bytes: GetModuleFileNameW's truncation.
    {"OwnPathTooLong", 248, "quietlaunch", kOwnPathTooLong, "844fa30e-0860-11ed-898b-373276936058",
     true},
    // A short program name in a long folder: the folder and "/zenk.exe" make
    // 259 bytes, which fit...
    {"EnginePathFits", 250, "q", 0, nullptr, false},  // the engine path does not depend on "q"
    // ...and 260 bytes, which do not.
    {"EnginePathTooLong", 251, "q", 1, "8964fd30-0860-11ed-8374-576505ba4488", false},
};

class QuietlaunchPathLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(QuietlaunchPathLength, FollowsTheBufferLimit) {
  const LengthCase& c = GetParam();
  const EngineFolder base;
  // For the cases about its own path, the program's suffix (".exe" on
  // Windows) takes its room from the folder, so that path keeps its length.
  const std::size_t length =
      c.folder_length - (c.own_path ? platform::kExecutableSuffix.size() : 0);
  const std::string folder = folder_of_length(base.path(), length);
  ASSERT_EQ(folder.size(), length);
  const std::string program =
      base.copy_program(ZENK_QUIETLAUNCH_PROGRAM, program_name(c.program_name), folder);
  const std::string engine = base.add_fake_engine(folder);

#if defined(_WIN32)
  if (c.own_path && c.identifier != nullptr) {
    // Windows starts no program whose own path does not fit the 260-unit
    // buffer (without long-path support, which Wine does not offer either),
    // so this failure site is reached only on a real Windows machine with
    // long paths enabled. The buffer rule itself is held by the platform's
    // path buffer tests.
    GTEST_SKIP() << "a program whose path exceeds 259 units cannot be started here";
  }
#endif
  const auto result = run(program, {"https://example.com/"});
  EXPECT_EQ(result.exit_code, static_cast<std::uint32_t>(c.exit_code));
  const auto calls = testing::read_engine_calls(engine);
  if (c.identifier == nullptr) {
    EXPECT_EQ(result.error, "");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].program, engine);
  } else {
    const std::string text = c.own_path ? message(c.exit_code, c.identifier) : c.identifier;
    EXPECT_EQ(result.error, kTitle + text + "\n");
    EXPECT_TRUE(calls.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Buffer, QuietlaunchPathLength, ::testing::ValuesIn(kLengthCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zenk::quietlaunch
