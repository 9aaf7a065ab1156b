#include "vault/src/vault/state_mac.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "common/codec/hex.h"
#include "vault/src/vault/vault_keys.h"

namespace zenk::vault {
namespace {

constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint32_t kU32Max = std::numeric_limits<std::uint32_t>::max();
// A fixed "now" for the failing attempts.
constexpr std::uint64_t kT0 = 1'767'000'000;

// Vault id 00..0f and device key 20..3f; the state MAC key derived from them
// (hkdf32 with "zenk-vault state-mac v1", computed independently) is
// 72040dc4...1381a0.
class StateMacTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (std::size_t i = 0; i < vault_id_.size(); ++i) vault_id_[i] = static_cast<std::uint8_t>(i);
    std::vector<std::uint8_t> device(32);
    for (std::size_t i = 0; i < device.size(); ++i) device[i] = static_cast<std::uint8_t>(0x20 + i);
    auto key = state_mac_key(vault_id_, device);
    ASSERT_TRUE(key.has_value());
    key_ = std::move(*key);
  }

  std::string mac_hex(const State& state) {
    auto mac = state_mac(key_.span(), vault_id_, state);
    return mac ? codec::hex_encode(*mac) : std::string("failed");
  }

  // A state with a MAC that verifies, as enrolment leaves it.
  State fresh(std::optional<std::uint64_t> step) {
    State state;
    state.last_step = step;
    auto mac = state_mac(key_.span(), vault_id_, state);
    EXPECT_TRUE(mac.has_value());
    if (mac) state.mac = *mac;
    return state;
  }

  VaultId vault_id_{};
  crypto::SecretBytes key_;
};

TEST_F(StateMacTest, TextForm) {
  EXPECT_EQ(state_text(State{}), "None|0|0");
  EXPECT_EQ(state_text(State{57890123, 2, 0, {}}), "Some(57890123)|2|0");
  EXPECT_EQ(state_text(State{0, kU32Max, kU64Max, {1, 2}}),
            "Some(0)|4294967295|18446744073709551615");
}

// HMAC-SHA256(state MAC key, "zenk-vault state v1" ‖ vault id ‖ text),
// computed independently.
TEST_F(StateMacTest, MacCoversLabelVaultIdAndText) {
  EXPECT_EQ(mac_hex(State{}), "568a1f8db13917e630c7ab3f69c9388900850f627feb0dfedd0fa731cb488790");
  EXPECT_EQ(mac_hex(State{57890123, 2, 0, {}}),
            "8749be5515275c8b949af2edf0a2ef4509bbc9e39ef8d23b2a2eaa2a77a4c56e");
  // The stored MAC itself is not an input.
  EXPECT_EQ(mac_hex(State{std::nullopt, 0, 0, std::vector<std::uint8_t>(32, 7)}),
            mac_hex(State{}));
}

TEST_F(StateMacTest, VerifiesOnlyTheStateItWasMadeFor) {
  const State good = fresh(57890123);
  EXPECT_TRUE(verify_state(key_.span(), vault_id_, good));

  struct Case {
    const char* name;
    void (*edit)(State&);
  };
  const Case cases[] = {
      {"step changed", [](State& s) { s.last_step = 57890124; }},
      {"step removed", [](State& s) { s.last_step.reset(); }},
      {"failures changed", [](State& s) { s.failures = 1; }},
      {"lock changed", [](State& s) { s.locked_until = 1; }},
      {"mac byte flipped", [](State& s) { s.mac[31] ^= 1; }},
      {"mac empty", [](State& s) { s.mac.clear(); }},
      {"mac 31 bytes", [](State& s) { s.mac.pop_back(); }},
      {"mac 33 bytes", [](State& s) { s.mac.push_back(0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    State edited = good;
    c.edit(edited);
    EXPECT_FALSE(verify_state(key_.span(), vault_id_, edited));
  }

  // The state of another vault: other id, or other device key.
  VaultId other_id = vault_id_;
  other_id[0] ^= 1;
  EXPECT_FALSE(verify_state(key_.span(), other_id, good));
  crypto::SecretBytes other_key = key_.clone();
  other_key.data()[0] ^= 1;
  EXPECT_FALSE(verify_state(other_key.span(), vault_id_, good));
}

TEST(LockSchedule, DoublesFromFiveFailuresUpToAnHour) {
  const std::pair<std::uint32_t, std::uint64_t> schedule[] = {
      {0, 0},     {1, 0},     {4, 0},     {5, 30},     {6, 60},          {7, 120},
      {8, 240},   {9, 480},   {10, 960},  {11, 1920},  {12, 3600},       {13, 3600},
      {40, 3600}, {kU32Max - 1, 3600},    {kU32Max, 3600},
  };
  for (auto [failures, seconds] : schedule) {
    EXPECT_EQ(lock_seconds(failures), seconds) << failures << " failures";
  }
}

TEST_F(StateMacTest, FailuresCountAndLockOnTheSchedule) {
  State state = fresh(777);
  std::uint64_t now = kT0;
  for (std::uint32_t n = 1; n <= 4; ++n) {
    ASSERT_TRUE(record_failure(state, now, key_.span(), vault_id_).has_value());
    EXPECT_EQ(state.failures, n);
    EXPECT_EQ(state.locked_until, 0u);
  }
  ASSERT_TRUE(record_failure(state, now, key_.span(), vault_id_).has_value());
  EXPECT_EQ(state.failures, 5u);
  EXPECT_EQ(state.locked_until, kT0 + 30);

  // Once that lock has run out, the sixth failure locks for 60 s from then.
  now = state.locked_until;
  ASSERT_TRUE(record_failure(state, now, key_.span(), vault_id_).has_value());
  EXPECT_EQ(state.failures, 6u);
  EXPECT_EQ(state.locked_until, now + 60);

  EXPECT_EQ(state.last_step, 777u);  // failures never move the replay guard
  EXPECT_TRUE(verify_state(key_.span(), vault_id_, state));
}

TEST_F(StateMacTest, FailureCountSaturates) {
  State state = fresh(std::nullopt);
  state.failures = kU32Max;
  ASSERT_TRUE(record_failure(state, kT0, key_.span(), vault_id_).has_value());
  EXPECT_EQ(state.failures, kU32Max);
  EXPECT_EQ(state.locked_until, kT0 + 3600);
  EXPECT_FALSE(state.last_step.has_value());
  EXPECT_TRUE(verify_state(key_.span(), vault_id_, state));

  // A clock at the end of the range locks until the last second, not the past.
  ASSERT_TRUE(record_failure(state, kU64Max - 10, key_.span(), vault_id_).has_value());
  EXPECT_EQ(state.locked_until, kU64Max);
}

TEST_F(StateMacTest, SuccessClearsFailuresAndLock) {
  State state = fresh(100);
  for (int i = 0; i < 7; ++i) {
    ASSERT_TRUE(record_failure(state, kT0, key_.span(), vault_id_).has_value());
  }
  ASSERT_EQ(state.locked_until, kT0 + 120);
  ASSERT_TRUE(record_success(state, 58'900'000, key_.span(), vault_id_).has_value());
  EXPECT_EQ(state.last_step, 58'900'000u);
  EXPECT_EQ(state.failures, 0u);
  EXPECT_EQ(state.locked_until, 0u);
  EXPECT_EQ(codec::hex_encode(state.mac), mac_hex(State{58'900'000, 0, 0, {}}));
  EXPECT_TRUE(verify_state(key_.span(), vault_id_, state));
}

}  // namespace
}  // namespace zenk::vault
