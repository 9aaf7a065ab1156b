// The secret-wipe proof: a whole vault session through the static call frame
// (enrol, confirm, seal, open, lock, unlock with a wrong and a right code,
// reauth, recover, confirm, with the failure paths of a wrong code, a wrong
// recovery code, a tampered blob and sealing while locked) under the
// scanning allocator, which holds every released heap block until the
// session ends and then looks in each for every secret the session handled.
// None may be found, and every reply buffer that zv_free releases must
// already be zero.
//
// The test's own copies of secrets live in zeroing storage (json::String,
// the parsed replies' trees) or on the stack, so the test adds nothing to
// what is scanned. Markers cannot appear by chance: the password and the
// record text are long distinctive texts, the TOTP secrets and recovery
// codes are random (the secret also in its Base32 text), and the 8-digit
// TOTP codes only count where no other digit stands beside them.
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include <gtest/gtest.h>

#include "common/codec/base32.h"
#include "common/json/reader.h"
#include "common/json/writer.h"
#include "common/platform/clock.h"
#include "testing/support/vault_calls.h"
#include "vault/src/ffi/call_frame.h"
#include "vault/src/totp/totp.h"
#include "vault/src/vault/recovery.h"
#include "vault/tests/wipe/scanning_allocator.h"

namespace zenk::testing {
namespace {

namespace wipe = zenk::testing::wipe;
using json::Value;

constexpr std::string_view kPassword = "Zenk wipe proof: the primary password 41c7e2";
constexpr std::string_view kRecord = "Zenk wipe proof: a sealed record's plain text 9b2e06";
constexpr std::uint32_t kDigits = 8;
constexpr std::uint64_t kPeriod = 30;

std::uint64_t g_now = 1'780'000'020;
std::uint64_t test_now() noexcept { return g_now; }

// Sends `request` through the call frame and returns the parsed reply. The
// reply is read straight from the frame's buffer, which must be zero when
// free_reply releases it.
Value send(const Value& request) {
  const json::String text = json::to_text(request, json::MemberOrder::kAsInserted);
  std::size_t length = 0;
  std::uint8_t* reply =
      ffi::call(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), &length);
  auto parsed = json::parse(std::string_view(reinterpret_cast<const char*>(reply), length),
                            json::Duplicates::kRefuse);
  wipe::expect_zeroed_release(reply, length);
  ffi::free_reply(reply, length);
  if (!parsed) {
    ADD_FAILURE() << "a reply is not JSON";
    return Value();
  }
  return std::move(*parsed);
}

Value request(std::string_view op) {
  Value r = Value::object();
  r.set("op", Value::string(op));
  return r;
}

std::string_view text_member(const Value& reply, std::string_view name) {
  const Value* member = reply.find(name);
  return member != nullptr && member->is_string() ? std::string_view(member->as_string())
                                                  : std::string_view();
}

bool is_true(const Value& reply, std::string_view name) {
  const Value* member = reply.find(name);
  return member != nullptr && member->is_bool() && member->as_bool();
}

// The TOTP secret of an enrolment reply's URI, registered as markers (raw
// and Base32), with the codes of the steps around each time it is used.
class TotpSecret {
 public:
  bool take(const Value& offer, std::string_view name) {
    const std::string_view uri = text_member(offer, "uri");
    const std::size_t start = uri.find("secret=");
    if (start == std::string_view::npos) return false;
    std::string_view base32 = uri.substr(start + 7);
    base32 = base32.substr(0, base32.find('&'));
    if (codec::base32_decoded_size(base32) != secret_.size()) return false;
    codec::base32_decode_to(base32, secret_.data());
    name_ = name;
    return wipe::add_marker(name, secret_) && wipe::add_marker(name, base32);
  }

  // The code for now, after registering the codes of the steps that a
  // verification at now computes (one either side).
  json::String code() const {
    totp::TotpParams params;
    params.digits = kDigits;
    const std::uint64_t step = g_now / kPeriod;
    for (std::uint64_t s = step - 1; s <= step + 1; ++s) {
      auto c = totp::totp_code(secret_, s, params);
      EXPECT_TRUE(c && wipe::add_marker("TOTP code", *c, wipe::Match::kDigitBounded));
    }
    auto c = totp::totp_code(secret_, step, params);
    return c ? std::move(*c) : json::String();
  }

  ~TotpSecret() { platform::secure_zero(secret_.data(), secret_.size()); }

 private:
  std::array<std::uint8_t, 32> secret_{};
  std::string_view name_;
};

// Registers the recovery codes of a confirmation reply, as issued and as the
// key derivation sees them; returns the first.
json::String take_recovery_codes(const Value& confirmed) {
  const Value* codes = confirmed.find("codes");
  if (codes == nullptr || !codes->is_array() || codes->as_array().size() != 10) {
    ADD_FAILURE() << "no ten recovery codes";
    return {};
  }
  for (const Value& code : codes->as_array()) {
    const std::string_view text = code.as_string();
    EXPECT_TRUE(wipe::add_marker("recovery code", text));
    EXPECT_TRUE(wipe::add_marker("recovery code (normalised)", vault::normalize_recovery_code(text)));
  }
  return codes->as_array()[0].as_string();
}

void next_step() { g_now += kPeriod; }

class SecretWipe : public ::testing::Test {
 protected:
  void SetUp() override {
    home_.enter();
    platform::set_clock_for_testing(&test_now);
  }
  void TearDown() override {
    platform::set_clock_for_testing(nullptr);
    wipe::clear_markers();
  }

  TempHome home_;
};

TEST_F(SecretWipe, WholeSessionLeavesNoSecretInReleasedMemory) {
  ASSERT_TRUE(wipe::add_marker("Primary Password", kPassword));
  ASSERT_TRUE(wipe::add_marker("record plain text", kRecord));
  wipe::start_watch();
  std::size_t calls = 0;
  const auto call = [&](const Value& r) {
    ++calls;
    return send(r);
  };

  EXPECT_FALSE(is_true(call(request("status")), "unlocked"));

  // Enrol and confirm.
  Value begin = request("enroll_begin");
  begin.set("password", Value::string(kPassword));
  begin.set("account", Value::string("wipe@example.test"));
  begin.set("digits", Value::number(kDigits));
  TotpSecret first;
  ASSERT_TRUE(first.take(call(begin), "TOTP secret"));
  Value confirm = request("enroll_confirm");
  confirm.set("code", Value::adopt_string(first.code()));
  Value confirmed = call(confirm);
  json::String file(text_member(confirmed, "file"));
  ASSERT_FALSE(file.empty());
  const json::String recovery_code = take_recovery_codes(confirmed);

  // Seal and open a record while unlocked, then lock.
  Value seal = request("seal");
  seal.set("ctx", Value::string("login:example.test"));
  seal.set("text", Value::string(kRecord));
  const json::String blob(text_member(call(seal), "blob"));
  ASSERT_FALSE(blob.empty());
  Value open = request("open");
  open.set("blob", Value::string(blob));
  EXPECT_EQ(text_member(call(open), "text"), kRecord);
  // Failure paths: a blob whose last character changed, and sealing while
  // locked.
  json::String tampered = blob;
  tampered.back() = tampered.back() == 'A' ? 'B' : 'A';
  open.set("blob", Value::adopt_string(std::move(tampered)));
  EXPECT_EQ(text_member(call(open), "error"), "tampered");
  EXPECT_TRUE(is_true(call(request("lock")), "ok"));
  EXPECT_EQ(text_member(call(seal), "error"), "locked");

  // Unlock with a wrong code, then with the right one.
  next_step();
  json::String wrong = first.code();
  wrong[0] = static_cast<char>('0' + (wrong[0] - '0' + 1) % 10);
  EXPECT_TRUE(wipe::add_marker("TOTP code (wrong)", wrong, wipe::Match::kDigitBounded));
  Value unlock = request("unlock");
  unlock.set("file", Value::string(file));
  unlock.set("password", Value::string(kPassword));
  unlock.set("code", Value::adopt_string(std::move(wrong)));
  Value refused = call(unlock);
  EXPECT_EQ(text_member(refused, "error"), "wrong");
  file = text_member(refused, "file");
  unlock.set("file", Value::string(file));
  unlock.set("code", Value::adopt_string(first.code()));
  Value unlocked = call(unlock);
  EXPECT_TRUE(is_true(unlocked, "ok"));
  file = text_member(unlocked, "file");

  // Re-authenticate, then recover with a recovery code and confirm anew.
  next_step();
  Value reauth = request("reauth");
  reauth.set("file", Value::string(file));
  reauth.set("password", Value::string(kPassword));
  reauth.set("code", Value::adopt_string(first.code()));
  Value reauthed = call(reauth);
  EXPECT_TRUE(is_true(reauthed, "ok"));
  file = text_member(reauthed, "file");
  // A failed re-authentication: the right password with a wrong code.
  next_step();
  json::String wrong_again = first.code();
  wrong_again[0] = static_cast<char>('0' + (wrong_again[0] - '0' + 1) % 10);
  EXPECT_TRUE(wipe::add_marker("TOTP code (wrong)", wrong_again, wipe::Match::kDigitBounded));
  reauth.set("file", Value::string(file));
  reauth.set("code", Value::adopt_string(std::move(wrong_again)));
  Value refused_again = call(reauth);
  EXPECT_EQ(text_member(refused_again, "error"), "wrong");
  file = text_member(refused_again, "file");

  // Recovery: first with a code that is no recovery code of this vault.
  Value recover = request("recover_begin");
  recover.set("file", Value::string(file));
  recover.set("password", Value::string(kPassword));
  constexpr std::string_view kWrongRecovery = "QWERT-YUIOP-ASDFG-HJKLZ-XCVBN-M";
  EXPECT_TRUE(wipe::add_marker("recovery code (wrong)", kWrongRecovery));
  EXPECT_TRUE(wipe::add_marker("recovery code (wrong, normalised)",
                               vault::normalize_recovery_code(kWrongRecovery)));
  recover.set("code", Value::string(kWrongRecovery));
  EXPECT_EQ(text_member(call(recover), "error"), "recovery");
  recover.set("code", Value::string(recovery_code));
  TotpSecret second;
  ASSERT_TRUE(second.take(call(recover), "TOTP secret (recovered)"));
  next_step();
  Value reconfirm = request("enroll_confirm");
  reconfirm.set("code", Value::adopt_string(second.code()));
  Value reconfirmed = call(reconfirm);
  EXPECT_FALSE(text_member(reconfirmed, "file").empty());
  (void)take_recovery_codes(reconfirmed);

  // Lock: both slots are emptied, so their secrets are released too.
  EXPECT_TRUE(is_true(call(request("lock")), "ok"));

  // Drop the test's own zeroing copies inside the watch as well.
  for (Value* v : {&begin, &confirm, &confirmed, &seal, &open, &unlock, &refused, &unlocked,
                   &reauth, &reauthed, &refused_again, &recover, &reconfirm, &reconfirmed}) {
    *v = Value();
  }
  file = json::String();

  const wipe::Summary summary = wipe::finish_watch();
  wipe::print_findings(summary);
  EXPECT_EQ(summary.findings, 0u) << "released blocks still held a secret (see above)";
  EXPECT_EQ(summary.zero_checks, calls);
  EXPECT_EQ(summary.zero_failures, 0u) << "a reply buffer was released without being wiped";
  EXPECT_EQ(summary.early_flushes, 0u);
  EXPECT_GT(summary.blocks, 1000u);
  std::fprintf(stderr, "scanned %zu released blocks (%zu bytes, %zu large at release)\n",
               summary.blocks, summary.bytes, summary.immediate_blocks);
}

// The proof is only worth something if the scanner sees what it looks for:
// a marker left in a released heap block, and an unwiped reply buffer.
TEST_F(SecretWipe, ScannerFindsAnUnwipedBlock) {
  ASSERT_TRUE(wipe::add_marker("canary", "zenk-wipe-proof-canary-7f3a"));
  wipe::start_watch();
  auto* block = static_cast<char*>(std::malloc(64));
  std::memcpy(block, "..zenk-wipe-proof-canary-7f3a..", 31);
  wipe::expect_zeroed_release(block, 8);
  asm volatile("" : : "r"(block) : "memory");  // keep the block and its bytes
  std::free(block);
  const wipe::Summary summary = wipe::finish_watch();
  EXPECT_EQ(summary.findings, 1u);
  EXPECT_EQ(summary.zero_checks, 1u);
  EXPECT_EQ(summary.zero_failures, 1u);
  ASSERT_GE(summary.findings, 1u);
  EXPECT_EQ(wipe::finding(0).offset, 2u);
  EXPECT_EQ(wipe::marker_name(wipe::finding(0).marker), "canary");
}

}  // namespace
}  // namespace zenk::testing
