// The web-platform-tests URL parser cases (urltestdata.json): every failure
// case must fail and every other case must give the expected attributes and
// a serialization that parses back to itself.
#include <iostream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "common/url/tests/wpt_data.h"
#include "common/url/url.h"

namespace zenk::url {
namespace {

using testing::ExactCopy;
using testing::load_wpt_file;

// What went wrong with one case, or "" when it passed.
std::string check_case(const nlohmann::json& test) {
  const std::string input = test.at("input").get<std::string>();
  std::optional<Url> base;
  if (!test.at("base").is_null()) {
    auto parsed_base = parse(test.at("base").get<std::string>());
    if (!parsed_base) return "base failed to parse";
    base = std::move(*parsed_base);
  }
  const ExactCopy copy(input);
  const auto url = parse(copy.view(), base ? &*base : nullptr);
  if (test.value("failure", false)) {
    return url ? "parsed, expected failure: " + url->href() : "";
  }
  if (!url) return std::string("failed: ") + std::string(display_text(url.error()));

  std::string diffs;
  const auto expect = [&](const char* name, const std::string& got) {
    const std::string want = test.at(name).get<std::string>();
    if (got != want) diffs += std::string(" ") + name + "=\"" + got + "\" want \"" + want + "\"";
  };
  expect("href", url->href());
  expect("protocol", url->protocol());
  expect("username", url->username());
  expect("password", url->password());
  expect("host", url->host());
  expect("hostname", url->hostname());
  expect("port", url->port());
  expect("pathname", url->pathname());
  expect("search", url->search());
  expect("hash", url->hash());
  if (test.contains("origin")) expect("origin", url->origin());
  // The serialization must read back as itself.
  const std::string href = url->href();
  const auto again = parse(href);
  if (!again || again->href() != href) diffs += " href does not parse back to itself";
  return diffs;
}

TEST(UrlWpt, UrlTestData) {
  const nlohmann::json cases = load_wpt_file("urltestdata.json");
  ASSERT_TRUE(cases.is_array()) << "cannot read urltestdata.json below " << ZENK_TESTDATA_DIR;
  int run = 0, failed = 0;
  for (const auto& test : cases) {
    if (!test.is_object()) continue;  // comments and section titles
    ++run;
    const std::string problem = check_case(test);
    if (!problem.empty()) {
      ++failed;
      ADD_FAILURE() << "input " << test.at("input").dump() << " base " << test.at("base").dump()
                    << ": " << problem;
    }
  }
  EXPECT_EQ(run, 891);
  EXPECT_EQ(failed, 0);
  std::cout << "urltestdata.json: " << run - failed << " of " << run << " pass\n";
}

}  // namespace
}  // namespace zenk::url
