// The operations when a crypto library step fails under them (the seam of
// common/crypto/failure_seam.h): through the static call frame, sealing,
// opening and unlocking refuse and report, and an update check does not
// take a correctly signed announcement it could not verify.
#include <gtest/gtest.h>

#include <string>

#include "common/crypto/failure_seam.h"
#include "testing/core/authenticator.h"
#include "vault/tests/core_vault_fixture.h"
#include "vault/tests/update_client.h"

namespace zenk::testing {
namespace {

using crypto::CryptoStep;

class CryptoFailureTest : public CoreVaultTest {
 protected:
  void TearDown() override {
    crypto::set_failing_crypto_step_for_testing(CryptoStep::kNone);
    CoreVaultTest::TearDown();
  }
};

std::string step_name(CryptoStep step) {
  switch (step) {
    case CryptoStep::kNone: return "none";
    case CryptoStep::kSetUp: return "set-up";
    case CryptoStep::kHashOpen: return "hash";
    case CryptoStep::kCipherOpen: return "cipher";
    case CryptoStep::kVerify: return "verify";
  }
  return "?";
}

TEST_F(CryptoFailureTest, VaultOperationsRefuseAndReport) {
  const Enrolled vault = enrol();
  const std::string blob =
      reply_member(call_text(Request("seal").text("ctx", "c").text("text", "secret")), "blob");
  ASSERT_FALSE(blob.empty());
  const std::string code = vault.authenticator.code(step() + 1);
  advance(kPeriod);

  for (CryptoStep step : {CryptoStep::kSetUp, CryptoStep::kHashOpen, CryptoStep::kCipherOpen}) {
    SCOPED_TRACE(step_name(step));
    crypto::set_failing_crypto_step_for_testing(step);
    EXPECT_EQ(call_text(Request("seal").text("ctx", "c").text("text", "secret")),
              R"({"error":"crypto"})");
    // Not opened, and never an empty text as if the record held nothing.
    EXPECT_EQ(call_text(Request("open").text("blob", blob)), R"({"error":"tampered"})");
    const json::Value unlocked = parse_json(attempt("unlock", vault.file, kPassword, code));
    EXPECT_NE(member_text(unlocked, "error"), "");
    EXPECT_EQ(unlocked.find("file") == nullptr ? vault.file : member_text(unlocked, "file"),
              vault.file);
  }
  // The same requests work once the library works again: the failures came
  // from the failing step alone.
  crypto::set_failing_crypto_step_for_testing(CryptoStep::kNone);
  EXPECT_EQ(reply_member(call_text(Request("open").text("blob", blob)), "text"), "secret");
  EXPECT_EQ(reply_member(attempt("unlock", vault.file, kPassword, code), "error"), "");
}

TEST_F(CryptoFailureTest, UpdateCheckRefusesWhatItCouldNotVerify) {
  update::testing::UpdateClient client{[](std::string_view r) { return call_text(r); }};
  ASSERT_EQ(client.load({}).status(), "new");
  const std::string envelope = update::testing::Announcement(1, "1.2.3").signed_text();
  for (CryptoStep step : {CryptoStep::kSetUp, CryptoStep::kVerify}) {
    SCOPED_TRACE(step_name(step));
    crypto::set_failing_crypto_step_for_testing(step);
    const update::testing::Reply refused = client.check(envelope);
    EXPECT_NE(refused.ok(), std::optional<bool>(true));
    EXPECT_EQ(refused.update(), nullptr);
  }
  crypto::set_failing_crypto_step_for_testing(CryptoStep::kNone);
  EXPECT_EQ(client.check(envelope).ok(), std::optional<bool>(true));
}

}  // namespace
}  // namespace zenk::testing
