// Every primitive refuses and reports when a library step under it fails:
// none accepts, and none returns an empty success. The failures come from
// the test seam of failure_seam.h, one step at a time.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/crypto/aes_gcm.h"
#include "common/crypto/ed25519.h"
#include "common/crypto/ed25519_sign.h"
#include "common/crypto/failure_seam.h"
#include "common/crypto/hkdf.h"
#include "common/crypto/hmac.h"
#include "common/crypto/sealed.h"
#include "common/crypto/sha256.h"

namespace zenk::crypto {
namespace {

class CryptoFailureSeam : public ::testing::Test {
 protected:
  void TearDown() override { set_failing_crypto_step_for_testing(CryptoStep::kNone); }
};

struct Operation {
  const char* name;
  std::vector<CryptoStep> depends_on;  // the steps whose failure must stop it
  std::function<bool()> succeeds;      // an answer, not an error: even an empty one
};

TEST_F(CryptoFailureSeam, EachOperationRefusesWhenAStepUnderItFails) {
  const std::vector<std::uint8_t> key(32, 0x11);
  const std::vector<std::uint8_t> nonce(12, 0x22);
  const std::string text = "sealed text";
  const ByteView ad = as_bytes("context");
  auto sealed = seal_bytes(key, as_bytes(text), ad);
  auto sealed_key = seal_bytes(key, key, ad);
  auto gcm = aes256_gcm_seal(key, nonce, as_bytes(text), ad);
  auto pair = ed25519_generate_keypair();
  ASSERT_TRUE(sealed && sealed_key && gcm && pair);
  auto signature = ed25519_sign(pair->secret_key.span(), as_bytes(text));
  ASSERT_TRUE(signature.has_value());

  const auto set_up = CryptoStep::kSetUp;
  const auto hash = CryptoStep::kHashOpen;
  const auto cipher = CryptoStep::kCipherOpen;
  const std::vector<Operation> operations = {
      {"sha256", {set_up, hash}, [&] { return sha256(as_bytes(text)).has_value(); }},
      {"hmac_parts", {set_up, hash},
       [&] { return hmac_parts(key, {as_bytes(text)}).has_value(); }},
      {"hkdf32", {set_up, hash}, [&] { return hkdf32(key, key, ad).has_value(); }},
      {"aes256_gcm_seal", {set_up, cipher},
       [&] { return aes256_gcm_seal(key, nonce, as_bytes(text), ad).has_value(); }},
      {"aes256_gcm_open", {set_up, cipher},
       [&] { return aes256_gcm_open(key, nonce, *gcm, ad).has_value(); }},
      // Sealing needs the cipher and the commitment's HMAC.
      {"seal_bytes", {set_up, hash, cipher},
       [&] { return seal_bytes(key, as_bytes(text), ad).has_value(); }},
      {"open_bytes", {set_up, hash, cipher},
       [&] { return open_bytes(key, *sealed, ad).has_value(); }},
      {"open_key", {set_up, hash, cipher},
       [&] { return open_key(key, *sealed_key, ad).has_value(); }},
      {"verify_ed25519", {set_up, CryptoStep::kVerify},
       [&] { return verify_ed25519(pair->public_key, as_bytes(text), *signature); }},
  };
  for (CryptoStep step : {CryptoStep::kNone, CryptoStep::kSetUp, CryptoStep::kHashOpen,
                          CryptoStep::kCipherOpen, CryptoStep::kVerify}) {
    set_failing_crypto_step_for_testing(step);
    for (const Operation& op : operations) {
      SCOPED_TRACE(std::string(op.name) + " with step " +
                   std::to_string(static_cast<int>(step)) + " failing");
      const bool must_fail = std::find(op.depends_on.begin(), op.depends_on.end(), step) !=
                             op.depends_on.end();
      EXPECT_EQ(op.succeeds(), !must_fail);
    }
  }
}

// The failures are reported as the library's, not as a forged value.
TEST_F(CryptoFailureSeam, FailuresAreReportedAsTheLibrarys) {
  const std::vector<std::uint8_t> key(32, 0x11);
  set_failing_crypto_step_for_testing(CryptoStep::kSetUp);
  EXPECT_EQ(seal_bytes(key, as_bytes("x"), {}).error(), CryptoError::kInitFailed);
  set_failing_crypto_step_for_testing(CryptoStep::kHashOpen);
  EXPECT_EQ(seal_bytes(key, as_bytes("x"), {}).error(), CryptoError::kBackendFailed);
  set_failing_crypto_step_for_testing(CryptoStep::kCipherOpen);
  EXPECT_EQ(seal_bytes(key, as_bytes("x"), {}).error(), CryptoError::kBackendFailed);
}

}  // namespace
}  // namespace zenk::crypto
