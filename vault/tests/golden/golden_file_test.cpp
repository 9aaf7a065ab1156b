// The files that release 1.1.18 made (golden/1.1.18, see golden_inputs.h),
// opened by today's code: the vault through the call frame (unlock, its
// record, every recovery code), its keys one derivation at a time, the
// sealed update state, and the POSIX device-key blob.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/codec/base64.h"
#include "common/platform/clock.h"
#include "testing/core/authenticator.h"
#include "testing/core/call_text.h"
#include "testing/core/fake_device_key.h"
#include "testing/core/replies.h"
#include "testing/core/requests.h"
#include "vault/src/update/sealed_state.h"
#include "vault/tests/golden/golden_inputs.h"
#if !defined(_WIN32)
#include "common/device_key/posix/device_blob.h"
#endif

namespace zenk::golden {
namespace {

// Reads the whole file in binary mode, so its bytes reach the parsers as they are stored, with no
// line-break translation.
std::string golden_text(const std::string& name) {
  std::ifstream in(std::string(ZENK_GOLDEN_DIR) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // Copying through rdbuf() leaves the state of `in` as the open set it, so this check reports a
  // file that did not open. It is an EXPECT because the function returns a value: the caller goes
  // on with an empty text and fails on that.
  EXPECT_TRUE(in.good()) << "cannot read " << name;
  return text.str();
}

// The file without its final line break.
std::string golden_line(const std::string& name) {
  std::string text = golden_text(name);
  // make_golden_files ends its one-line files with a single '\n' that is no part of the value. An
  // empty text is left alone, since back() needs a character.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// A final '\n' gives no extra empty entry, so ten codes, each ended by a break, come back as ten
// strings.
std::vector<std::string> golden_lines(const std::string& name) {
  std::vector<std::string> lines;
  std::istringstream in(golden_text(name));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// 90 seconds, or three TOTP steps, after the enrolment, so the code sent here belongs to a later
// step than the one that confirmed it.
std::uint64_t unlock_clock() noexcept { return kUnlockTime; }

// Puts the fake device key provider and the fixed clock in place of the process-wide ones for each
// test. The provider must be the kind the generator used, or the device key in vault.json would
// not unwrap.
class GoldenFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::set_device_key_provider_for_testing(&provider_);
    platform::set_clock_for_testing(&unlock_clock);
  }
  void TearDown() override {
    // The opened vault outlives a test, so it is locked here, while the provider and the clock are
    // still installed. Both hooks are then cleared before `provider_`, which the first one points
    // to, is destroyed.
    testing::call_text(R"({"op":"lock"})");
    platform::set_clock_for_testing(nullptr);
    platform::set_device_key_provider_for_testing(nullptr);
  }
  const testing::FakeDeviceKeyProvider provider_;
};

TEST_F(GoldenFiles, VaultYieldsTheKeysItWasMadeWith) {
  NamedKeys stored;
  for (const std::string& line : golden_lines("vault-keys.txt")) {
    // A line is "name hex", split at its first space: "kek 0a1b" gives the pair {"kek", "0a1b"}.
    stored.emplace_back(line.substr(0, line.find(' ')), line.substr(line.find(' ') + 1));
  }
  const std::vector<std::string> codes = golden_lines("recovery-codes.txt");
  // Must stop the test here, since codes[kCodeIndex] below reads entry 4 without a check.
  ASSERT_EQ(codes.size(), 10u);
  const NamedKeys derived = vault_keys(golden_text("vault.json"), kPassword, codes[kCodeIndex],
                                       kCodeIndex, provider_);
  // The walk ends at most failed steps, so a shorter list means a derivation broke. Stopping here
  // also keeps derived[i] within bounds.
  ASSERT_EQ(derived.size(), stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    SCOPED_TRACE(stored[i].first);
    EXPECT_EQ(derived[i], stored[i]);
  }
  // The recovery entry holds the data key itself, and the stored MAC is the
  // one the state's key gives.
  EXPECT_EQ(stored[7].first, "data_key");
  // Positions follow the order in which vault_keys adds its entries: 5 is state_mac, 7 data_key
  // and 10 recovery_data_key.
  EXPECT_EQ(stored[10], (std::pair<std::string, std::string>{"recovery_data_key", stored[7].second}));
  auto file = vault::parse_vault_file(golden_text("vault.json"));
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(codec::hex_encode(file->state.mac), stored[5].second);
}

TEST_F(GoldenFiles, VaultUnlocksAndOpensItsRecord) {
  const std::string uri = golden_line("otpauth-uri.txt");
  // The code is for step 59958723, which is 1798761690 / 30, the same step that unlock_clock gives
  // the vault.
  const std::string reply = testing::call_text(
      testing::Request("unlock")
          .text("file", golden_line("vault.json"))
          .text("password", kPassword)
          .text("code", testing::otpauth_uri_code(uri, kUnlockTime / 30))
          .str());
  ASSERT_EQ(testing::reply_member(reply, "error"), "") << reply;
  EXPECT_NE(testing::reply_member(reply, "file"), "") << reply;

  // Needs the vault that the unlock above left open; "open" carries no file or password of its
  // own.
  const std::string opened = testing::call_text(
      testing::Request("open").text("blob", golden_line("record.txt")).str());
  const auto record = testing::read_json(opened);
  ASSERT_TRUE(record.has_value()) << opened;
  EXPECT_EQ(testing::member_names(*record), (std::vector<std::string>{"ctx", "text"})) << opened;
  EXPECT_EQ(testing::member_text(*record, "ctx"), kRecordContext);
  EXPECT_EQ(testing::member_text(*record, "text"), kRecordText);
}

// Every entry of "recovery" opens with its own code, typed as issued.
TEST_F(GoldenFiles, EveryRecoveryCodeStillRecovers) {
  const std::string file = golden_line("vault.json");
  for (const std::string& code : golden_lines("recovery-codes.txt")) {
    SCOPED_TRACE(code);
    // The password must be right as well, because the recovery key is derived from the password
    // key and the code key together. The same file text is sent for each code, so one recovery
    // cannot affect the next.
    const std::string reply = testing::call_text(testing::Request("recover_begin")
                                                     .text("file", file)
                                                     .text("password", kPassword)
                                                     .text("code", code)
                                                     .str());
    const auto value = testing::read_json(reply);
    ASSERT_TRUE(value.has_value()) << reply;
    EXPECT_EQ(testing::member_names(*value), (std::vector<std::string>{"qr", "uri"})) << reply;
    // Drops the offer just made, so that the next code starts without a pending enrolment.
    testing::call_text(R"({"op":"enroll_cancel"})");
  }
}

TEST_F(GoldenFiles, UpdateStateOpensToWhatWasSealed) {
  const std::optional<update::State> state =
      update::open_update_state(golden_line("update-state.txt"), provider_);
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(*state, golden_update_state());
}

#if !defined(_WIN32)
TEST(GoldenPosixDeviceKey, BlobOpensWithItsMasterKeyAndMachineIdOnly) {
  const auto blob = codec::base64_decode<std::vector<std::uint8_t>>(golden_line("device-key-posix.txt"));
  ASSERT_TRUE(blob.has_value());
  // Master key, entropy and machine id are passed in directly, so the result does not depend on
  // the machine that runs the test.
  const auto key = platform::posix::open_device_blob(posix_master_key(), *blob, posix_entropy(),
                                                     kPosixMachineId);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(codec::hex_encode(key->span()), codec::hex_encode(posix_device_key()));
  // Only the machine id differs from the call above, so a refusal here shows that the blob is
  // bound to it.
  EXPECT_FALSE(platform::posix::open_device_blob(posix_master_key(), *blob, posix_entropy(),
                                                 "another machine")
                   .has_value());
}
#endif

}  // namespace
}  // namespace zenk::golden
