// zv as a process: its arguments, its usage text, the library it loads, and
// what each reply of a --repl session says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/core/captured_run.h"

namespace {

constexpr char kStatus[] = R"({"device":"dpapi","pending":false,"unlocked":false})";

zenk::testing::CapturedRun zv(const std::vector<std::string>& arguments,
                              std::string_view input = {}) {
  auto run = zenk::testing::run_captured(ZENK_ZV_PATH, arguments, input);
  EXPECT_TRUE(run.has_value());
  return run.value_or(zenk::testing::CapturedRun{999, "", "", ""});
}

// The usage text as --help prints it: one line naming the options.
std::string usage() {
  const auto run = zv({"--help"});
  EXPECT_TRUE(run.output.starts_with("usage: zv [--lib PATH] ")) << run.output;
  EXPECT_TRUE(run.output.ends_with(" [--repl | REQUEST_JSON]\n")) << run.output;
  return run.output;
}

TEST(ZvArguments, BadOnesGiveTheUsageOnStandardError) {
  const std::string kUsage = usage();
  const std::vector<std::vector<std::string>> kCases = {
      {"--bogus"},
      {"--lib"},                          // no path after it
      {"--repl", R"({"op":"status"})"},   // a session and one request
      {R"({"op":"status"})", R"({"op":"lock"})"},
  };
  for (const auto& arguments : kCases) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    const auto run = zv(arguments);
    EXPECT_EQ(run.exit_code, 2u);
    EXPECT_EQ(run.error, kUsage);
    EXPECT_EQ(run.output, "");
  }
}

TEST(ZvArguments, HelpGivesTheUsageOnStandardOutput) {
  const std::string kUsage = usage();
  for (const char* flag : {"--help", "-h"}) {
    SCOPED_TRACE(flag);
    const auto run = zv({flag});
    EXPECT_EQ(run.exit_code, 0u);
    EXPECT_EQ(run.output, kUsage);
    EXPECT_EQ(run.error, "");
  }
}

TEST(ZvLibrary, OneWithoutTheCallOrNoneAtAllIsRefused) {
  const auto free_only = zv({"--lib", ZENK_FREE_ONLY_LIBRARY, R"({"op":"status"})"});
  EXPECT_EQ(free_only.exit_code, 1u);
  EXPECT_EQ(free_only.error,
            std::string("zv: ") + ZENK_FREE_ONLY_LIBRARY + " does not export zv_call and zv_free\n");
  EXPECT_EQ(free_only.output, "");

  const auto missing = zv({"--lib", "/nonexistent/libzenk_vault.so", R"({"op":"status"})"});
  EXPECT_EQ(missing.exit_code, 1u);
  EXPECT_TRUE(missing.error.starts_with("zv: ")) << missing.error;
  EXPECT_NE(missing.error.find("/nonexistent/libzenk_vault.so"), std::string::npos)
      << missing.error;
  EXPECT_EQ(missing.output, "");
}

TEST(ZvRequests, OneFromTheArgumentOrFromStandardInput) {
  const auto argument = zv({R"({"op":"status"})"});
  EXPECT_EQ(argument.exit_code, 0u);
  EXPECT_EQ(argument.output, std::string(kStatus) + "\n");
  // The whole input is one request, line breaks and all.
  const auto input = zv({}, "{\"op\":\n\"status\"}\n");
  EXPECT_EQ(input.exit_code, 0u);
  EXPECT_EQ(input.output, std::string(kStatus) + "\n");
}

// One reply per non-empty line, in order, each the library's answer to its
// own line; a carriage return before the line feed is not part of the line.
TEST(ZvRequests, ReplEachReplySaysWhatItsRequestAsked) {
  const auto run = zv({"--repl"},
                      "{\"op\":\"status\"}\n\nnot json\r\n{\"op\":\"nope\"}\n"
                      "{\"op\":\"lock\"}\r\n{\"op\":\"ctx\",\"blob\":\"ZNK3:\"}");
  EXPECT_EQ(run.exit_code, 0u);
  EXPECT_EQ(run.output, std::string(kStatus) + "\n" +
                            R"({"error":"invalid","message":"bad request"})" "\n"
                            R"({"error":"invalid","message":"unknown op"})" "\n"
                            R"({"ok":true})" "\n"
                            R"({"error":"tampered"})" "\n");
  EXPECT_EQ(run.error, "");
}

// A failing read of standard input (here: it is a folder) is not its end:
// zv sends nothing and says why.
TEST(ZvRequests, AReadErrorOnStandardInputSendsNothing) {
  for (const char* mode : {"", "--repl"}) {
    SCOPED_TRACE(mode);
    auto run = zenk::testing::run_captured(
        "/bin/sh", {"-c", std::string("exec \"$0\" ") + mode + " < /", ZENK_ZV_PATH}, "");
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->exit_code, 1u);
    EXPECT_EQ(run->output, "");
    EXPECT_EQ(run->error, "zv: cannot read standard input: Is a directory (os error 21)\n");
  }
}

}  // namespace
