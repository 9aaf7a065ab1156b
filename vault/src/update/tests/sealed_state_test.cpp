// Sealing and opening the update state with the platform's device key
// provider (in a temporary home folder), and the choice among stored copies.
#include "vault/src/update/sealed_state.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/codec/base64.h"
#include "common/crypto/sealed.h"
#include "common/device_key/dpapi_provider.h"
#include "common/platform/random.h"
#include "testing/support/announcement.h"
#include "testing/core/fake_device_key.h"

namespace zenk::update {
namespace {

using testing::parse_json;
using testing::member_text;

class SealedStateTest : public ::testing::Test {
 protected:
  State sample(std::uint64_t last_issued = 4, std::uint64_t last_ok = 100) const {
    State s = new_update_state(50, FreshState::kNew);
    s.last_issued = last_issued;
    s.last_ok = last_ok;
    s.stop = Stop{"id", "message"};
    s.install_error = "\xC3\xA9rror";
    return s;
  }

  std::string seal(const State& state) const {
    auto text = seal_update_state(state, provider_);
    EXPECT_TRUE(text.has_value());
    return text.value_or("");
  }

  std::optional<State> open(std::string_view text) const {
    return open_update_state(text, provider_);
  }

  // Seals `plain` as if it were a state's JSON, to show what opening does
  // with a plaintext that no sealing of a State would produce.
  std::string seal_plaintext(std::string_view plain,
                             std::string_view label = kUpdateStateLabel) const {
    crypto::SecretBytes key(32);
    EXPECT_TRUE(platform::random_bytes(key.span()));
    auto wrapped = provider_.wrap(key.span(), crypto::as_bytes(label));
    auto sealed = crypto::seal_bytes(key.span(), crypto::as_bytes(plain), crypto::as_bytes(label));
    EXPECT_TRUE(wrapped.has_value() && sealed.has_value());
    const auto b64 = [](std::span<const std::uint8_t> bytes) {
      return codec::base64_encode<std::string>(bytes);
    };
    return "{\"d\":\"" + b64(*wrapped) + "\",\"s\":{\"nonce\":\"" + b64(sealed->nonce) +
           "\",\"ct\":\"" + b64(sealed->ct) + "\",\"commit\":\"" + b64(sealed->commit) + "\"}}";
  }

  testing::TempHome home_;
  platform::DpapiProvider provider_;
};

TEST_F(SealedStateTest, RoundTripAndFreshKeys) {
  const State state = sample();
  const std::string first = seal(state);
  const std::string second = seal(state);
  EXPECT_NE(first, second);
  EXPECT_EQ(open(first), state);
  EXPECT_EQ(open(second), state);

  // {"d", "s": {"nonce", "ct", "commit"}} in this order, and "d" differs
  // too: a new state key for every sealing.
  const json::Value a = parse_json(first);
  const json::Value b = parse_json(second);
  ASSERT_TRUE(a.is_object());
  ASSERT_EQ(a.as_object().size(), 2u);
  EXPECT_EQ(a.as_object()[0].name, "d");
  EXPECT_EQ(a.as_object()[1].name, "s");
  const json::Object& s = a.as_object()[1].value.as_object();
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].name, "nonce");
  EXPECT_EQ(s[1].name, "ct");
  EXPECT_EQ(s[2].name, "commit");
  EXPECT_NE(member_text(a, "d"), member_text(b, "d"));
}

TEST_F(SealedStateTest, AnyChangedCharacterMakesItUnopenable) {
  const std::string text = seal(sample());
  const json::Value parsed = parse_json(text);
  const json::Value* s = parsed.find("s");
  ASSERT_NE(s, nullptr);
  // Every character of "d" and of each member of "s", changed in place.
  const std::string values[] = {member_text(parsed, "d"), member_text(*s, "nonce"),
                                member_text(*s, "ct"), member_text(*s, "commit")};
  for (const std::string& value : values) {
    ASSERT_FALSE(value.empty());
    const std::size_t at = text.find("\"" + value + "\"") + 1;
#if defined(_WIN32)
    // "d" is a DPAPI blob there. Wine's DPAPI authenticates only part of it
    // (its header, with version, provider and master key ids, is not bound,
    // and the same key comes out); that every changed character of a device
    // blob is refused only a real Windows machine shows.
    if (&value == &values[0]) continue;
#endif
    for (std::size_t i = 0; i < value.size(); ++i) {
      std::string edited = text;
      edited[at + i] = value[i] == 'A' ? 'B' : 'A';
      EXPECT_FALSE(open(edited).has_value()) << "character " << i << " of " << value;
    }
  }
}

TEST_F(SealedStateTest, SwappedDeviceBlobsAndAnotherUserFail) {
  const std::string one = seal(sample());
  const std::string two = seal(sample());
  const std::string d_one = member_text(parse_json(one), "d");
  const std::string d_two = member_text(parse_json(two), "d");
  std::string swapped = one;
  swapped.replace(swapped.find(d_one), d_one.size(), d_two);
  EXPECT_FALSE(open(swapped).has_value());

#if !defined(_WIN32)
  // Another user's master key cannot unwrap "d". (With DPAPI another user
  // is another Windows account, which only a real Windows machine shows.)
  home_.enter("other-user");
  EXPECT_FALSE(open(one).has_value());
  home_.enter("data");
  EXPECT_TRUE(open(one).has_value());
#endif
}

TEST_F(SealedStateTest, WhatOpeningRefuses) {
  const std::string good = seal(sample());
  const std::string d = member_text(parse_json(good), "d");
  const std::vector<std::string> kTexts = {
      "",
      "null",
      "{}",
      "[]",
      good.substr(0, good.size() - 1),
      good + "x",
      "{\"d\":\"" + d + "\"}",
      "{\"d\":\"" + d + "=\",\"s\":{}}",
      // A repeated "d" is refused even with the same value.
      "{\"d\":\"" + d + "\"," + good.substr(1),
      // The "s" object without its commitment.
      good.substr(0, good.find(",\"commit\"")) + "}}",
  };
  for (const std::string& text : kTexts) {
    EXPECT_FALSE(open(text).has_value()) << text;
  }
}

TEST_F(SealedStateTest, OpenedPlaintextMustBeAState) {
  const std::string base =
      R"("created":1,"last_ok":2,"last_issued":3,"max_now":4,"blocked":false,)"
      R"("block_message":"","min_version":"","min_since":0,"latest_envelope":"",)"
      R"("install_failed_at":0)";
  // Without "main", "stop" and "latest": they read as null.
  auto opened = open(seal_plaintext("{" + base + R"(,"install_error":""})"));
  ASSERT_TRUE(opened.has_value());
  EXPECT_FALSE(opened->main || opened->stop || opened->latest);
  EXPECT_EQ(opened->max_now, 4u);
  // Without "install_error" it does not open; nor with a repeated member,
  // nor when it is no JSON at all.
  EXPECT_FALSE(open(seal_plaintext("{" + base + "}")).has_value());
  EXPECT_FALSE(open(seal_plaintext("{" + base + R"(,"install_error":"","max_now":4})")).has_value());
  EXPECT_FALSE(open(seal_plaintext("not json")).has_value());
  // The label binds both the wrap and the seal.
  EXPECT_FALSE(
      open(seal_plaintext("{" + base + R"(,"install_error":""})", "zenk-update-state v2"))
          .has_value());
}

TEST_F(SealedStateTest, SealingFailureIsReported) {
  const zenk::testing::FakeDeviceKeyProvider failing(zenk::testing::FakeDeviceKeyProvider::Behaviour::kFails);
  EXPECT_EQ(seal_update_state(sample(), failing).error(), SealStateError::kDeviceKey);
}

TEST_F(SealedStateTest, ChoiceAmongCopies) {
  const std::string a = seal(sample(5, 100));
  const std::string b = seal(sample(5, 90));
  const std::string c = seal(sample(6, 0));
  const std::string a_again = seal(sample(5, 100));
  State marked = sample(5, 100);
  marked.block_message = "the later one";
  const std::string a_later = seal(marked);
  std::string broken = a;
  const std::size_t ct = broken.find("\"ct\":\"") + 6;
  broken[ct] = broken[ct] == 'A' ? 'B' : 'A';

  struct Case {
    std::vector<std::string> copies;
    LoadStatus status;
    std::optional<State> chosen;  // none: a fresh state
  };
  const Case kCases[] = {
      {{a, b}, LoadStatus::kOk, sample(5, 100)},
      {{b, a}, LoadStatus::kOk, sample(5, 100)},
      {{c, a}, LoadStatus::kOk, sample(6, 0)},
      {{a, c}, LoadStatus::kOk, sample(6, 0)},
      // Equal on both counts: the later copy wins.
      {{a_again, a_later}, LoadStatus::kOk, marked},
      {{a_later, a_again}, LoadStatus::kOk, sample(5, 100)},
      // Copies that do not open are passed over.
      {{broken, b, "garbage"}, LoadStatus::kOk, sample(5, 90)},
      // Empty and blank texts are no copies.
      {{}, LoadStatus::kNew, std::nullopt},
      {{"", " ", "\t\r\n", "\xE3\x80\x80"}, LoadStatus::kNew, std::nullopt},
      {{"", broken}, LoadStatus::kUntrusted, std::nullopt},
      {{"x"}, LoadStatus::kUntrusted, std::nullopt},
  };
  for (const Case& c2 : kCases) {
    std::vector<std::string_view> views(c2.copies.begin(), c2.copies.end());
    const LoadedState loaded = choose_state(views, 7777, provider_);
    EXPECT_EQ(loaded.status, c2.status);
    if (c2.chosen) {
      EXPECT_EQ(loaded.state, *c2.chosen);
    } else {
      const FreshState kind =
          c2.status == LoadStatus::kNew ? FreshState::kNew : FreshState::kUntrusted;
      EXPECT_EQ(loaded.state, new_update_state(7777, kind));
    }
  }
}

}  // namespace
}  // namespace zenk::update
