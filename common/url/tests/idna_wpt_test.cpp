// The web-platform-tests domain-to-ASCII cases (toascii.json, IdnaTestV2.json,
// IdnaTestV2-removed.json), run through the host parser and through the URL
// parser as "https://<input>/x" the way the WPT harness does. Every case must
// pass.
#include <iostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "common/url/tests/wpt_data.h"
#include "common/url/url.h"

namespace zenk::url {
namespace {

using testing::ExactCopy;
using testing::load_wpt_file;

// IdnaTestV2's harness percent-encodes the code points that end a host.
std::string encode_host_ending(std::string_view input) {
  std::string out;
  for (char c : input) {
    switch (c) {
      case ':': out += "%3A"; break;
      case '/': out += "%2F"; break;
      case '?': out += "%3F"; break;
      case '#': out += "%23"; break;
      case '\\': out += "%5C"; break;
      default: out += c;
    }
  }
  return out;
}

// What went wrong with one case, or "" when it passed.
std::string check_case(const nlohmann::json& test, bool encode) {
  const std::string input = test.at("input").get<std::string>();
  const bool should_fail = test.at("output").is_null();
  const std::string want = should_fail ? "" : test.at("output").get<std::string>();
  std::string problem;

  const ExactCopy host_copy(input);
  const auto host = parse_host(host_copy.view(), false);
  if (should_fail && host) problem += " parse_host gave \"" + *host + "\"";
  if (!should_fail && !host) problem += " parse_host failed: " + std::string(display_text(host.error()));
  if (!should_fail && host && *host != want) problem += " parse_host gave \"" + *host + "\"";

  const ExactCopy url_copy("https://" + (encode ? encode_host_ending(input) : input) + "/x");
  const auto url = parse(url_copy.view());
  if (should_fail && url) problem += " URL gave " + url->href();
  if (!should_fail && !url) problem += " URL failed: " + std::string(display_text(url.error()));
  if (!should_fail && url &&
      (url->host() != want || url->hostname() != want || url->pathname() != "/x" ||
       url->href() != "https://" + want + "/x")) {
    problem += " URL gave " + url->href();
  }
  return problem;
}

void run_file(const std::string& name, bool encode, int expected_cases) {
  const nlohmann::json cases = load_wpt_file(name);
  ASSERT_TRUE(cases.is_array()) << "cannot read " << name << " below " << ZENK_TESTDATA_DIR;
  int run = 0, passed = 0;
  for (const auto& test : cases) {
    if (!test.is_object()) continue;  // comments
    if (test.at("input") == "") continue;  // no host to put into a URL
    ++run;
    const std::string problem = check_case(test, encode);
    if (problem.empty()) {
      ++passed;
    } else {
      ADD_FAILURE() << name << " input " << test.at("input").dump() << " want "
                    << test.at("output").dump() << ":" << problem;
    }
  }
  EXPECT_EQ(run, expected_cases);
  std::cout << name << ": " << passed << " of " << run << " pass\n";
}

TEST(IdnaWpt, ToAscii) { run_file("toascii.json", false, 87); }
TEST(IdnaWpt, IdnaTestV2) { run_file("IdnaTestV2.json", true, 2670); }
TEST(IdnaWpt, IdnaTestV2Removed) { run_file("IdnaTestV2-removed.json", true, 20); }

}  // namespace
}  // namespace zenk::url
