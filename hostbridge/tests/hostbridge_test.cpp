// The host run as a process: real pipes on its standard streams, a real
// temp folder, and the fake engine beside it.
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "common/json/reader.h"
#include "common/json/writer.h"
#include "common/platform/os_error.h"
#include "common/platform/roaming_app_data.h"
#include "testing/fake_engine/engine_folder.h"
#include "testing/core/allocation_sweep.h"
#include "testing/core/captured_run.h"
#include "testing/support/temp_home.h"
#include "testing/core/wine_detection.h"

namespace zenk::hostbridge {
namespace {

namespace fs = std::filesystem;
using testing::EngineCall;
using testing::EngineFolder;

std::string le32(std::uint32_t n) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
  return out;
}

std::string frame(std::string_view body) {
  return le32(static_cast<std::uint32_t>(body.size())) + std::string(body);
}

// The reply frame for a message that needs no JSON escaping.
std::string reply_bytes(std::string_view message, int result_code) {
  EXPECT_EQ(message.find_first_of("\"\\"), std::string_view::npos);
  return frame("{\"message\":\"" + std::string(message) + "\",\"result_code\":" +
               std::to_string(result_code) + "}");
}

const std::string kGetVersion = R"({"command":"GetVersion","data":{}})";

// The longest refused body that the host still reads (and drops) before it
// replies, so that a caller's write of it does not fail.
constexpr std::uint32_t kDiscardedBodyLimit = 16 * 1024 * 1024;
constexpr std::uint32_t kMiB = 1024 * 1024;

// `text` padded with blanks after the JSON value to exactly `size` bytes.
std::string padded(std::string text, std::size_t size) {
  text.resize(size, ' ');
  return text;
}

// A request nested `depth` levels deep (the outer object counts as one).
std::string nested_request(int depth) {
  const int arrays = depth - 2;
  return R"({"command":"GetVersion","data":{"x":)" + std::string(arrays, '[') +
         std::string(arrays, ']') + "}}";
}

std::string launch_request(std::string_view command, std::string_view url) {
  return "{\"command\":\"" + std::string(command) + "\",\"data\":{\"url\":\"" + std::string(url) +
         "\"}}";
}

// One host per test suite: a folder with the host and the fake engine, and
// one with the host alone.
class HostbridgeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new EngineFolder();
    host_ = folder_->copy_program(ZENK_HOSTBRIDGE_PROGRAM, "hostbridge");
    engine_ = folder_->add_fake_engine();
    lonely_host_ = folder_->copy_program(ZENK_HOSTBRIDGE_PROGRAM, "hostbridge",
                                         folder_->path() + "/without-engine");
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  void SetUp() override {
    fs::remove(engine_ + ".calls");
    config_ = folder_->path() + "/config";
    fs::remove_all(config_);
    fs::remove_all(folder_->path() + "/home");
  }

  // Runs `host` with `input`; the roaming folder is config_ unless the
  // environment changes say otherwise.
  static zenk::testing::CapturedRun run(
      std::string_view input, const std::string& host = host_,
      std::vector<std::pair<std::string, std::optional<std::string>>> environment = {}) {
    if (environment.empty()) environment = {{"XDG_CONFIG_HOME", config_}};
    zenk::testing::CapturedRunOptions options;
    options.environment = std::move(environment);
    auto run = zenk::testing::run_captured(host, {}, input, options);
    EXPECT_TRUE(run.has_value()) << "run failed: " << (run ? 0 : run.error());
    return run.value_or(zenk::testing::CapturedRun{});
  }

  // Checks one reply, the exit status and the standard-error line that
  // belongs to them.
  static void expect_reply(const zenk::testing::CapturedRun& run, std::string_view message,
                           int result_code, std::uint32_t exit_code) {
    EXPECT_EQ(run.output, reply_bytes(message, result_code));
    EXPECT_EQ(run.exit_code, exit_code);
    EXPECT_EQ(run.error, exit_code == 0 ? std::string() : "Error: " + std::string(message) + "\n");
  }

  static inline EngineFolder* folder_ = nullptr;
  static inline std::string host_;
  static inline std::string engine_;
  static inline std::string lonely_host_;
  static inline std::string config_;
};

// --- Framing and request parsing ------------------------------------------

struct ProtocolCase {
  const char* name;
  std::string input;
  const char* message;
  int result_code;
  std::uint32_t exit_code;
};

const char* const kBadLength = "Failed to read message length";
const char* const kBadBody = "Failed to read message";
const char* const kBadJson = "Failed to deserialize message JSON";

void PrintTo(const ProtocolCase& c, std::ostream* os) { *os << c.name; }

const ProtocolCase kProtocolCases[] = {
    // Frames.
    {"EmptyInput", "", kBadLength, 1, 1},
    {"ThreeLengthBytes", std::string("\x05\0\0", 3), kBadLength, 1, 1},
    {"LengthZero", le32(0), kBadLength, 1, 1},
    {"LengthAllOnes", le32(0xFFFFFFFF) + kGetVersion, kBadLength, 1, 1},
    {"Length102400", frame(padded(kGetVersion, 102'400)), kBadLength, 1, 1},
    {"Length102399", frame(padded(kGetVersion, 102'399)), "1", 0, 0},
    {"OversizedBodyEndsEarly", le32(kMiB) + std::string(1000, ' '), kBadLength, 1, 1},
    {"LengthAboveTheDiscardLimit", le32(kDiscardedBodyLimit + 1) + kGetVersion, kBadLength, 1, 1},
    {"ShortBody", le32(20) + "0123456789", kBadBody, 1, 1},
    {"BodyLongerThanTheInput", le32(kGetVersion.size() + 1) + kGetVersion, kBadBody, 1, 1},
    {"InvalidUtf8Byte", frame(R"({"command":"GetVersion","data":{},"x":")" "\xff" R"("})"),
     kBadBody, 1, 1},
    {"OverlongUtf8", frame(R"({"command":"GetVersion","data":{},"x":")" "\xc0\xaf" R"("})"),
     kBadBody, 1, 1},
    {"EncodedSurrogate", frame(R"({"command":"GetVersion","data":{},"x":")" "\xed\xa0\x80" R"("})"),
     kBadBody, 1, 1},
    {"InvalidUtf8OutsideStrings", frame(kGetVersion + "\xff"), kBadBody, 1, 1},
    {"MultibyteUtf8", frame(R"({"command":"GetVersion","data":{"x":"ü€𝄞"}})"), "1", 0, 0},

    // Request bodies.
    {"DataMissing", frame(R"({"command":"GetVersion"})"), kBadJson, 1, 1},
    {"DataFirst", frame(R"({"data":{},"command":"GetVersion"})"), "1", 0, 0},
    {"CommandLowerCase", frame(R"({"command":"getversion","data":{}})"), kBadJson, 1, 1},
    {"CommandUpperCase", frame(R"({"command":"GETVERSION","data":{}})"), kBadJson, 1, 1},
    {"CommandMissing", frame(R"({"data":{}})"), kBadJson, 1, 1},
    {"CommandNotAString", frame(R"({"command":["GetVersion"],"data":{}})"), kBadJson, 1, 1},
    {"CommandUnknown", frame(R"({"command":"Quit","data":{}})"), kBadJson, 1, 1},
    {"DataNull", frame(R"({"command":"GetVersion","data":null})"), kBadJson, 1, 1},
    {"DataArray", frame(R"({"command":"GetVersion","data":[]})"), kBadJson, 1, 1},
    {"CommandRepeated", frame(R"({"command":"GetVersion","command":"GetVersion","data":{}})"),
     kBadJson, 1, 1},
    {"DataRepeated", frame(R"({"command":"GetVersion","data":{},"data":{}})"), kBadJson, 1, 1},
    {"MemberRepeatedInsideData", frame(R"({"command":"GetVersion","data":{"a":1,"a":1}})"),
     kBadJson, 1, 1},
    {"OtherMembersIgnored", frame(R"({"x":[1,{"y":2}],"command":"GetVersion","data":{"z":null}})"),
     "1", 0, 0},
    {"ArrayForm", frame(R"(["GetVersion",{}])"), "1", 0, 0},
    {"ArrayOfOne", frame(R"(["GetVersion"])"), kBadJson, 1, 1},
    {"ArrayOfThree", frame(R"(["GetVersion",{},{}])"), kBadJson, 1, 1},
    {"ArrayDataFirst", frame(R"([{},"GetVersion"])"), kBadJson, 1, 1},
    {"WhiteSpaceAround", frame(" \t\r\n" + kGetVersion + "\n\t \r"), "1", 0, 0},
    {"TrailingCharacters", frame(kGetVersion + " x"), kBadJson, 1, 1},
    {"TwoValues", frame(kGetVersion + kGetVersion), kBadJson, 1, 1},
    {"ByteOrderMark", frame("\xef\xbb\xbf" + kGetVersion), kBadJson, 1, 1},
    {"FormFeedIsNoWhiteSpace", frame("\f" + kGetVersion), kBadJson, 1, 1},
    {"NotJson", frame("GetVersion"), kBadJson, 1, 1},
    {"BareString", frame(R"("GetVersion")"), kBadJson, 1, 1},
    {"Depth127", frame(nested_request(127)), "1", 0, 0},
    {"Depth128", frame(nested_request(128)), kBadJson, 1, 1},
    {"LaunchWithoutUrl", frame(R"({"command":"LaunchQuorvex","data":{}})"), kBadJson, 1, 1},
    {"LaunchUrlNotAString", frame(R"({"command":"LaunchQuorvexPrivate","data":{"url":1}})"),
     kBadJson, 1, 1},
    {"LaunchUrlNull", frame(R"({"command":"LaunchQuorvex","data":{"url":null}})"), kBadJson, 1, 1},
};

class ProtocolTest : public HostbridgeTest, public ::testing::WithParamInterface<ProtocolCase> {};

TEST_P(ProtocolTest, RepliesOnceAndExits) {
  const ProtocolCase& c = GetParam();
  const auto result = run(c.input);
  expect_reply(result, c.message, c.result_code, c.exit_code);
  EXPECT_TRUE(testing::read_engine_calls(engine_).empty());
}

INSTANTIATE_TEST_SUITE_P(Frames, ProtocolTest, ::testing::ValuesIn(kProtocolCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(HostbridgeTest, VersionReplyHasItsExactBytes) {
  const auto result = run(frame(kGetVersion));
  EXPECT_EQ(result.output, std::string("\x1f\0\0\0", 4) + R"({"message":"1","result_code":0})");
  EXPECT_EQ(result.exit_code, 0u);
  EXPECT_EQ(result.error, "");
}

TEST_F(HostbridgeTest, NeverReadsPastTheFrame) {
  const std::string rest = frame(R"({"command":"GetInstallId","data":{}})") + "more bytes";
  const auto result = run(frame(kGetVersion) + rest);
  expect_reply(result, "1", 0, 0);
  EXPECT_EQ(result.unread_input, rest);
}

TEST_F(HostbridgeTest, RefusedLengthReadsNoBody) {
  for (const std::uint32_t length : {0u, kDiscardedBodyLimit + 1, 0xFFFF'FFFFu}) {
    SCOPED_TRACE(length);
    const std::string body = padded(kGetVersion, 102'400);
    const auto result = run(le32(length) + body);
    expect_reply(result, kBadLength, 1, 1);
    EXPECT_EQ(result.unread_input, body);
  }
}

// A body that is too long, but within the discard limit, is read to its
// announced end and no further.
TEST_F(HostbridgeTest, OversizedBodyIsReadToItsEndOnly) {
  const std::string rest = frame(kGetVersion);
  for (const std::uint32_t length : {102'400u, kMiB}) {
    SCOPED_TRACE(length);
    const auto result = run(frame(padded(kGetVersion, length)) + rest);
    expect_reply(result, kBadLength, 1, 1);
    EXPECT_EQ(result.unread_input, rest);
  }
}

// A caller that writes the whole request before it reads the reply, as a
// browser does: the write must succeed (the host reads the body even when it
// refuses it), or the caller drops the reply.
struct WholeRequestCase {
  const char* name;
  std::uint32_t length;
  const char* message;
  int result_code;
};

void PrintTo(const WholeRequestCase& c, std::ostream* os) { *os << c.name; }

const WholeRequestCase kWholeRequestCases[] = {
    {"Largest", 102'399, "1", 0},
    {"Length102400", 102'400, kBadLength, 1},
    {"OneMiB", kMiB, kBadLength, 1},
    {"FourMiB", 4 * kMiB, kBadLength, 1},
    {"DiscardLimit", kDiscardedBodyLimit, kBadLength, 1},
};

class WholeRequestTest : public HostbridgeTest,
                         public ::testing::WithParamInterface<WholeRequestCase> {};

TEST_P(WholeRequestTest, WriteSucceedsAndTheReplyArrives) {
  const WholeRequestCase& c = GetParam();
  const auto result = zenk::testing::run_captured(
      ZENK_REQUEST_WRITER, {host_, std::to_string(c.length), std::to_string(c.length)}, "");
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->exit_code, 0u);
  EXPECT_EQ(result->output, reply_bytes(c.message, c.result_code));
  const std::string line = c.result_code == 0 ? "" : "Error: " + std::string(c.message) + "\n";
  EXPECT_EQ(result->error, line + "wrote " + std::to_string(4 + std::uint64_t{c.length}) +
                               " bytes\nstatus " + std::to_string(c.result_code) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Lengths, WholeRequestTest, ::testing::ValuesIn(kWholeRequestCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Beyond the limit the host replies without reading the body: the caller's
// write fails, but the reply is there for a caller that still reads.
TEST_F(HostbridgeTest, BodyBeyondTheDiscardLimitIsNotRead) {
  const std::string length = std::to_string(kDiscardedBodyLimit + 1);
  const auto result = zenk::testing::run_captured(ZENK_REQUEST_WRITER, {host_, length, length}, "");
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->exit_code, 0u);
  EXPECT_EQ(result->output, reply_bytes(kBadLength, 1));
  const std::string head = "Error: " + std::string(kBadLength) + "\nwrite failed after ";
  EXPECT_EQ(result->error.substr(0, head.size()), head);
  EXPECT_TRUE(result->error.ends_with("\nstatus 1\n")) << result->error;
}

// The system's text for a write to a pipe whose reader has gone.
#if defined(_WIN32)
const std::string kReaderGone = platform::os_error_text(232);  // ERROR_NO_DATA
#else
const std::string kReaderGone = "Broken pipe (os error 32)";
#endif

TEST_F(HostbridgeTest, ReaderGoneEndsWithFailureAndNoReply) {
  // The host's standard output is a pipe whose reader has already ended:
  // the write must fail and end the run with status 1, not kill the host
  // (SIGPIPE would show as status 141). The runner reports the status.
  zenk::testing::CapturedRunOptions options;
  options.environment = {{"XDG_CONFIG_HOME", config_}};
  const auto result =
      zenk::testing::run_captured(ZENK_STREAM_RUN, {"reader-gone", host_}, frame(kGetVersion), options);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->exit_code, 0u);
  EXPECT_EQ(result->output, "");
  EXPECT_EQ(result->error, "Error: Failed to write reply: " + kReaderGone + "\nstatus 1\n");
}

TEST_F(HostbridgeTest, MessageModeInputPipeIsReadInPieces) {
#if defined(_WIN32)
  // A browser may hand the host a message-mode named pipe whose one message
  // is the whole frame. A read smaller than the message fails with
  // ERROR_MORE_DATA although it filled the buffer: the length prefix (and a
  // body followed by more bytes) must count as read, not as a read error.
  // The runner writes its input as one message and reports the status.
  const std::string version_reply =
      std::string("\x1f\0\0\0", 4) + R"({"message":"1","result_code":0})";
  for (const std::string& message :
       {frame(kGetVersion), frame(kGetVersion) + frame(kGetVersion)}) {
    SCOPED_TRACE(message.size());
    zenk::testing::CapturedRunOptions options;
    options.environment = {{"XDG_CONFIG_HOME", config_}};
    const auto result =
        zenk::testing::run_captured(ZENK_STREAM_RUN, {"message-pipe", host_}, message, options);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->exit_code, 0u);
    EXPECT_EQ(result->output, version_reply);
    EXPECT_EQ(result->error, "status 0\n");
  }
#else
  GTEST_SKIP() << "POSIX pipes are byte streams; message-mode pipes are a Windows kind";
#endif
}

// --- Launch commands -------------------------------------------------------

struct LaunchCase {
  const char* name;
  const char* command;
  const char* url;
  // What the engine gets as its third argument; null when it must not start.
  const char* address;
  const char* message;  // for a refused URL: the error text
};

void PrintTo(const LaunchCase& c, std::ostream* os) { *os << c.name; }

const LaunchCase kLaunchCases[] = {
    {"CapitalSchemeAndHost", "LaunchQuorvex", "HTTPS://EXAMPLE.COM", "https://example.com/",
     "Sucessful launch"},
    {"PrivateWindow", "LaunchQuorvexPrivate", "HTTP://Example.COM:80/A?b#C",
     "http://example.com/A?b#C", "Successful private launch"},
    {"InternationalDomain", "LaunchQuorvex", "https://B\u00fccher.Example/",
     "https://xn--bcher-kva.example/", "Sucessful launch"},
    {"FileUrl", "LaunchQuorvex", "file:///home/user/page%20one.html",
     "file:///home/user/page%20one.html", "Sucessful launch"},
    {"FileUrlNormalised", "LaunchQuorvexPrivate", "FILE:///C:/Users/a b/x.html",
     "file:///C:/Users/a%20b/x.html", "Successful private launch"},
    {"BlanksAndQuotesEncoded", "LaunchQuorvex", "  https://example.com/ a\\\"b -url x  ",
     "https://example.com/%20a%22b%20-url%20x", "Sucessful launch"},
    {"Ftp", "LaunchQuorvex", "ftp://example.com/", nullptr,
     "Failed to process command: Invalid URL scheme"},
    {"JavaScript", "LaunchQuorvexPrivate", "javascript:alert(1)", nullptr,
     "Failed to process command: Invalid URL scheme"},
    {"BareWord", "LaunchQuorvex", "example", nullptr,
     "Failed to process command: relative URL without a base"},
    {"OptionLikeText", "LaunchQuorvex", "-private-window", nullptr,
     "Failed to process command: relative URL without a base"},
    {"EmptyText", "LaunchQuorvexPrivate", "", nullptr,
     "Failed to process command: relative URL without a base"},
    {"BadPort", "LaunchQuorvex", "https://example.com:99999/", nullptr,
     "Failed to process command: invalid port number"},
    {"BadIpv6", "LaunchQuorvex", "http://[::1/", nullptr,
     "Failed to process command: invalid IPv6 address"},
    {"EmptyHost", "LaunchQuorvex", "https://", nullptr, "Failed to process command: empty host"},
};

class LaunchTest : public HostbridgeTest, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(LaunchTest, StartsTheEngineWithTheNormalisedAddress) {
  const LaunchCase& c = GetParam();
  const auto result = run(frame(launch_request(c.command, c.url)));
  const auto calls = testing::read_engine_calls(engine_);
  if (c.address == nullptr) {
    expect_reply(result, c.message, 1, 1);
    EXPECT_TRUE(calls.empty());
    return;
  }
  expect_reply(result, c.message, 0, 0);
  const bool private_window = std::string_view(c.command) == "LaunchQuorvexPrivate";
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].program, engine_);
  EXPECT_EQ(calls[0].arguments,
            (std::vector<std::string>{"-osint", private_window ? "-private-window" : "-url",
                                      c.address}));
}

INSTANTIATE_TEST_SUITE_P(Urls, LaunchTest, ::testing::ValuesIn(kLaunchCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(HostbridgeTest, MissingEngineIsASoftFailure) {
  for (const auto& [command, message] :
       {std::pair{"LaunchQuorvex", "Failed launch"},
        std::pair{"LaunchQuorvexPrivate", "Failed private launch"}}) {
    SCOPED_TRACE(command);
    expect_reply(run(frame(launch_request(command, "https://example.com/")), lonely_host_),
                 message, 1, 0);
  }
}

TEST_F(HostbridgeTest, EngineThatCannotRunIsASoftFailure) {
  const std::string folder = folder_->path() + "/not-executable";
  const std::string host = folder_->copy_program(ZENK_HOSTBRIDGE_PROGRAM, "hostbridge", folder);
  std::ofstream(folder + "/zenk.exe") << "not a program";
  expect_reply(run(frame(launch_request("LaunchQuorvex", "https://example.com/")), host),
               "Failed launch", 1, 0);
}

// --- Install id ------------------------------------------------------------

enum class Roaming : std::uint8_t {
  kXdg,          // XDG_CONFIG_HOME names config_
  kHome,         // no XDG_CONFIG_HOME; HOME/.config is the folder
  kRelativeXdg,  // a relative XDG_CONFIG_HOME is ignored for HOME/.config
  kNone,         // neither variable
};

struct InstallIdCase {
  const char* name;
  std::optional<std::string> content;  // none: no file
  const char* message;
  int result_code;
  std::uint32_t exit_code;
  Roaming roaming = Roaming::kXdg;
  bool folder_instead = false;
};

const std::string kIdRecord = R"({"installation_id":"3f2a-77"})";
void PrintTo(const InstallIdCase& c, std::ostream* os) { *os << c.name; }

const InstallIdCase kInstallIdCases[] = {
    {"Present", kIdRecord, "3f2a-77", 0, 0},
    {"Missing", std::nullopt, "Failed to process command: Install ID file does not exist", 1, 1},
    {"Empty", "", "Failed to process command: Install ID file has invalid size", 1, 1},
    {"Exactly1024Bytes", padded(kIdRecord, 1024), "3f2a-77", 0, 0},
    {"Of1025Bytes", padded(kIdRecord, 1025),
     "Failed to process command: Install ID file has invalid size", 1, 1},
    {"FolderInstead", std::nullopt, "Failed to process command: Install ID file has invalid size",
     1, 1, Roaming::kXdg, true},
    {"NotUtf8", R"({"installation_id":")" "\xff" R"("})", "Failed to read file", 1, 0},
    {"WithoutTheMember", R"({"installationId":"3f2a-77"})",
     "Failed to process command: Failed to read installation ID", 1, 1},
    {"WithAnExtraMember", R"({"version":2,"installation_id":"3f2a-77","more":{}})", "3f2a-77", 0,
     0},
    {"MemberRepeated", R"({"installation_id":"a","installation_id":"b"})",
     "Failed to process command: Failed to read installation ID", 1, 1},
    {"NotAString", R"({"installation_id":37})",
     "Failed to process command: Failed to read installation ID", 1, 1},
    {"NotAnObject", R"(["3f2a-77"])", "Failed to process command: Failed to read installation ID",
     1, 1},
    {"TrailingCharacters", kIdRecord + ",",
     "Failed to process command: Failed to read installation ID", 1, 1},
    {"WhiteSpaceAround", "\r\n\t " + kIdRecord + " \n", "3f2a-77", 0, 0},
    {"ByteOrderMark", "\xef\xbb\xbf" + kIdRecord,
     "Failed to process command: Failed to read installation ID", 1, 1},
    {"HomeConfigFolder", kIdRecord, "3f2a-77", 0, 0, Roaming::kHome},
    {"RelativeXdgIgnored", kIdRecord, "3f2a-77", 0, 0, Roaming::kRelativeXdg},
    {"NoRoamingFolder", kIdRecord, "Config dir could not be found", 1, 0, Roaming::kNone},
};

// The roaming folder that the host reads the install-id file from, and the
// file. On POSIX that is config_ (XDG_CONFIG_HOME), fresh for every test.
//
// On Windows it is the user's known folder (SHGetKnownFolderPath), which no
// environment variable redirects. Under Wine that folder belongs to the test
// run's own prefix, so the cases run there: one at a time (the build gives
// them one CTest resource lock), and a file that was there before is set
// aside and put back. On a real Windows machine they would overwrite the
// user's own install-id file, so they skip there.
class InstallIdFileTest : public HostbridgeTest {
 protected:
  void SetUp() override {
    HostbridgeTest::SetUp();
#if defined(_WIN32)
    if (!zenk::testing::running_under_wine()) {
      GTEST_SKIP() << "the roaming folder is the real user's known folder, which a test cannot "
                      "redirect: the cases would overwrite the user's install-id file";
    }
    const auto roaming = platform::roaming_app_data_folder();
    ASSERT_TRUE(roaming.has_value());
    roaming_ = *roaming;
    set_aside();
#else
    roaming_ = config_;
#endif
  }

#if defined(_WIN32)
  void TearDown() override {
    if (roaming_.empty()) return;
    std::error_code ignored;
    fs::remove_all(file(), ignored);  // whatever the case left there
    if (fs::exists(saved(), ignored)) fs::rename(saved(), file(), ignored);
    // The folders go again when the test made them (and only when empty).
    if (!had_folders_[1]) fs::remove(file().parent_path(), ignored);
    if (!had_folders_[0]) fs::remove(file().parent_path().parent_path(), ignored);
  }

  // A saved copy that is there already is the user's file from a run that
  // ended before it could put it back; the file beside it is that run's.
  void set_aside() {
    std::error_code ignored;
    had_folders_ = {fs::exists(file().parent_path().parent_path(), ignored),
                    fs::exists(file().parent_path(), ignored)};
    if (fs::exists(saved(), ignored)) {
      fs::remove_all(file(), ignored);
    } else if (fs::exists(fs::symlink_status(file()))) {
      fs::rename(file(), saved());
    }
  }
  fs::path saved() const { return fs::path(file()) += ".zenk-test-saved"; }

  std::array<bool, 2> had_folders_{};  // "Talvorn", "Talvorn/Quorvex"
#endif

  fs::path file(const std::string& roaming) const {
    return fs::path(roaming) / "Talvorn" / "Quorvex" / "install_id.json";
  }
  fs::path file() const { return file(roaming_); }

  std::string roaming_;
};

class InstallIdTest : public InstallIdFileTest,
                      public ::testing::WithParamInterface<InstallIdCase> {
 protected:
  // Writes the case's file below its roaming folder and runs GetInstallId.
  zenk::testing::CapturedRun run_case(const InstallIdCase& c) {
    const std::string home = folder_->path() + "/home";
    const fs::path path = file(c.roaming == Roaming::kXdg ? roaming_ : home + "/.config");
    fs::create_directories(path.parent_path());
    if (c.folder_instead) fs::create_directory(path);
    if (c.content) std::ofstream(path, std::ios::binary) << *c.content;

    std::vector<std::pair<std::string, std::optional<std::string>>> env;
    switch (c.roaming) {
      case Roaming::kXdg: env = {{"XDG_CONFIG_HOME", config_}}; break;
      case Roaming::kHome: env = {{"XDG_CONFIG_HOME", std::nullopt}, {"HOME", home}}; break;
      case Roaming::kRelativeXdg: env = {{"XDG_CONFIG_HOME", "config"}, {"HOME", home}}; break;
      case Roaming::kNone: env = {{"XDG_CONFIG_HOME", std::nullopt}, {"HOME", std::nullopt}}; break;
    }
    return run(frame(R"({"command":"GetInstallId","data":{}})"), host_, env);
  }
};

TEST_P(InstallIdTest, RepliesTheIdOrTheDocumentedFailure) {
  const InstallIdCase& c = GetParam();
#if defined(_WIN32)
  if (c.roaming != Roaming::kXdg) {
    GTEST_SKIP() << "XDG_CONFIG_HOME and HOME choose the roaming folder on POSIX only";
  }
#endif
  expect_reply(run_case(c), c.message, c.result_code, c.exit_code);
}

INSTANTIATE_TEST_SUITE_P(Files, InstallIdTest, ::testing::ValuesIn(kInstallIdCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(InstallIdFileTest, IdIsEscapedInTheReply) {
  fs::create_directories(file().parent_path());
  std::ofstream(file(), std::ios::binary) << R"({"installation_id":"a\"b\\c\u0001\u00e9/"})";
  const auto result = run(frame(R"({"command":"GetInstallId","data":{}})"));
  EXPECT_EQ(result.output, frame("{\"message\":\"a\\\"b\\\\c\\u0001\xc3\xa9/\",\"result_code\":0}"));
  EXPECT_EQ(result.exit_code, 0u);
}

#if !defined(_WIN32)
// A FIFO or a link to a device in place of the file: refused at once (the
// run has a time limit, so a read that waited would fail the test).
TEST_F(InstallIdFileTest, FileThatIsNotARegularFileIsRefused) {
  fs::create_directories(file().parent_path());
  const auto make_fifo = [this] { ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0); };
  const auto link_to_zero = [this] { fs::create_symlink("/dev/zero", file()); };
  const std::function<void()> kinds[] = {make_fifo, link_to_zero};
  for (const auto& make : kinds) {
    fs::remove(file());
    make();
    const auto result = run(frame(R"({"command":"GetInstallId","data":{}})"));
    EXPECT_EQ(result.output, frame(R"({"message":"Failed to process command: )"
                                   R"(Install ID file has invalid size","result_code":1})"));
    EXPECT_EQ(result.exit_code, 1u);
  }
}
#endif

#if defined(ZENK_FAILING_MALLOC)
// The message and result code of `output` when it is exactly one reply
// frame: the length of the body, then the compact body with "message" and
// "result_code" (0 or 1) in that order.
std::optional<std::pair<std::string, int>> only_reply(const std::string& output) {
  if (output.size() < 4) return std::nullopt;
  const std::string body = output.substr(4);
  if (output.substr(0, 4) != le32(static_cast<std::uint32_t>(body.size()))) return std::nullopt;
  const auto value = json::parse(body, json::Duplicates::kRefuse);
  if (!value || !value->is_object() || value->as_object().size() != 2) return std::nullopt;
  if (std::string_view(json::to_text(*value)) != body) return std::nullopt;
  const json::Value* message = value->find("message");
  const json::Value* code = value->find("result_code");
  if (message == nullptr || !message->is_string() || code == nullptr) return std::nullopt;
  const auto number = code->as_u64();
  if (!number || *number > 1) return std::nullopt;
  return std::pair{std::string(message->as_string()), static_cast<int>(*number)};
}

// One run of an allocation sweep ends soundly: with exit status 0 or 1 and
// one proper reply (status 1 with its failure line), or with exit status 2,
// the out-of-memory line and no reply at all. Never a signal.
void expect_sound_end(const testing::SweptRun& swept) {
  const auto& [fail_at, run] = swept;
  SCOPED_TRACE("allocation " + std::to_string(fail_at));
  if (run.exit_code == 2) {
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.error, "Error: out of memory\n");
    return;
  }
  ASSERT_TRUE(run.exit_code == 0 || run.exit_code == 1)
      << "exit status " << run.exit_code << ": " << run.error;
  const auto reply = only_reply(run.output);
  ASSERT_TRUE(reply.has_value()) << "not one reply: " << run.output;
  if (run.exit_code == 0) {
    EXPECT_EQ(run.error, "");
  } else {
    EXPECT_EQ(reply->second, 1);
    EXPECT_EQ(run.error, "Error: " + reply->first + "\n");
  }
}

// An allocation failure anywhere after main ends the host with its own
// message and exit status, never with a signal.
TEST_F(HostbridgeTest, AllocationFailureEndsWithItsOwnMessage) {
  const testing::TempFolder scratch;
  const auto runs = testing::sweep_allocations(
      ZENK_FAILING_MALLOC, (scratch / "seen").string(), [](auto environment) {
        environment.emplace_back("XDG_CONFIG_HOME", config_);
        zenk::testing::CapturedRunOptions options;
        options.environment = std::move(environment);
        return zenk::testing::run_captured(host_, {}, frame(kGetVersion), options)
            .value_or(testing::kNoRun);
      });
  EXPECT_FALSE(runs.empty());
  for (const auto& [fail_at, run] : runs) {
    if (run.exit_code == 0) continue;  // the failure was absorbed
    EXPECT_EQ(run.exit_code, 2u) << "allocation " << fail_at << ": " << run.error;
    EXPECT_EQ(run.error, "Error: out of memory\n") << "allocation " << fail_at;
  }
}

// Memory that runs out for good: from the Nth allocation on every one fails,
// for every N that a run of each request reaches, counted from the first
// allocation the host makes at all (before main, where the C++ runtime sets
// aside what it throws exceptions from). The engine that a launch starts
// allocates normally.
struct ExhaustionCase {
  const char* name;
  std::string input;
  const char* reply;  // what the run replies when memory lasts
};

void PrintTo(const ExhaustionCase& c, std::ostream* os) { *os << c.name; }

const ExhaustionCase kExhaustionCases[] = {
    {"GetVersion", frame(kGetVersion), "1"},
    {"GetInstallId", frame(R"({"command":"GetInstallId","data":{}})"), "3f2a-77"},
    {"Launch", frame(launch_request("LaunchQuorvex", "HTTPS://Example.COM")), "Sucessful launch"},
    {"PrivateLaunch", frame(launch_request("LaunchQuorvexPrivate", "https://B\u00fccher.Example/")),
     "Successful private launch"},
    {"InvalidScheme", frame(launch_request("LaunchQuorvex", "ftp://example.com/")),
     "Failed to process command: Invalid URL scheme"},
    {"NotARequest", frame(R"({"command":"Quit","data":{}})"), kBadJson},
    {"ShortBody", le32(20) + "0123456789", kBadBody},
    {"OversizedBody", frame(padded(kGetVersion, kMiB)), kBadLength},
    {"EmptyInput", "", kBadLength},
};

class ExhaustionTest : public HostbridgeTest,
                       public ::testing::WithParamInterface<ExhaustionCase> {};

TEST_P(ExhaustionTest, EveryRunEndsWithAReplyOrOutOfMemory) {
  const ExhaustionCase& c = GetParam();
  fs::create_directories(config_ + "/Talvorn/Quorvex");
  std::ofstream(config_ + "/Talvorn/Quorvex/install_id.json", std::ios::binary) << kIdRecord;
  testing::SweepMode exhausted;
  exhausted.onward = true;
  exhausted.from_load = true;
  exhausted.not_inherited = true;
  const testing::TempFolder scratch;
  const auto runs = testing::sweep_allocations(
      ZENK_FAILING_MALLOC, (scratch / "seen").string(),
      [&](auto environment) {
        environment.emplace_back("XDG_CONFIG_HOME", config_);
        zenk::testing::CapturedRunOptions options;
        options.environment = std::move(environment);
        return zenk::testing::run_captured(host_, {}, c.input, options)
            .value_or(testing::kNoRun);
      },
      exhausted);
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ(runs.front().fail_at, 1u);
  for (const auto& swept : runs) expect_sound_end(swept);
  // Memory ran out too early for anything but the out-of-memory end.
  EXPECT_EQ(runs.front().run.exit_code, 2u);

  // With memory to spare the same request gets its own reply.
  const auto reply = only_reply(run(c.input).output);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->first, c.reply);
}

INSTANTIATE_TEST_SUITE_P(Requests, ExhaustionTest, ::testing::ValuesIn(kExhaustionCases),
                         [](const auto& p) { return std::string(p.param.name); });
#endif

}  // namespace
}  // namespace zenk::hostbridge
