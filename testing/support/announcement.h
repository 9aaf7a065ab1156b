// Signed release announcements made with the test keys, for the tests of
// the update state and the update operations.
#ifndef ZENK_TESTING_SUPPORT_ANNOUNCEMENT_H_
#define ZENK_TESTING_SUPPORT_ANNOUNCEMENT_H_

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "common/json/writer.h"
#include "testing/support/json_replies.h"
#include "testing/support/temp_home.h"
#include "testing/core/test_keys.h"
#include "vault/src/update/update_state.h"

namespace zenk::update::testing {

// The hosts of the test flavour (vault/src/update/CMakeLists.txt).
inline constexpr std::string_view kTestDomain = "downloads.zenk.test";
inline constexpr char kGoodUrl[] = "https://downloads.zenk.test/zenk-2.0.0.exe";
inline constexpr char kGoodSha256[] =
    "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// Announcement builds the payload of a release announcement, member by
// member, and signs it with the test keys.
class Announcement {
 public:
  Announcement(std::uint64_t issued, std::string_view version)
      : value_(json::Value::object()) {
    value_.set("kind", json::Value::string("release"));
    value_.set("issued", json::Value::number(issued));
    value_.set("version", json::Value::string(version));
  }

  // The download members, valid by default.
  Announcement& download(std::string_view url = kGoodUrl, std::string_view sha256 = kGoodSha256,
                         std::uint64_t size = 1234) {
    value_.set("url", json::Value::string(url));
    value_.set("sha256", json::Value::string(sha256));
    value_.set("size", json::Value::number(size));
    return *this;
  }
  Announcement& min_version(std::string_view v) { return set("minVersion", json::Value::string(v)); }
  Announcement& stop(std::string_view id, std::string_view message) {
    json::Value stop = json::Value::object();
    stop.set("id", json::Value::string(id));
    stop.set("message", json::Value::string(message));
    return set("stop", std::move(stop));
  }
  Announcement& blocked(const std::vector<std::string>& versions, std::string_view message) {
    json::Value list = json::Value::array();
    for (const std::string& v : versions) list.push_back(json::Value::string(v));
    set("blocked", std::move(list));
    return set("blockMessage", json::Value::string(message));
  }
  Announcement& set(std::string_view name, json::Value member) {
    value_.set(name, std::move(member));
    return *this;
  }

  std::string payload() const { return text(value_); }

  // The envelope text, signed "main" with the test ring's main key unless
  // told otherwise.
  std::string signed_text(const crypto::Ed25519KeyPair& key, std::string_view signer,
                          const json::Value& key_update = {}) const {
    return text(envelope(key, signer, payload(), key_update));
  }
  std::string signed_text() const { return signed_text(test_keys().main, "main"); }

 private:
  json::Value value_;
};

}  // namespace zenk::update::testing

namespace zenk::update {

// States print as their JSON text in test failures.
inline void PrintTo(const State& state, std::ostream* out) {
  const json::String text = json::to_text(state_to_json(state), json::MemberOrder::kAsInserted);
  *out << std::string_view(text);
}

}  // namespace zenk::update

namespace zenk::update::testing {

using zenk::testing::member_text;
using zenk::testing::parse_json;
using zenk::testing::TempHome;

}  // namespace zenk::update::testing

#endif  // ZENK_TESTING_SUPPORT_ANNOUNCEMENT_H_
