// An empty password, or a "password" that is not a string (read as the empty
// text), is stretched like any other: "unlock" and "reauth" answer "wrong"
// and count the failure, "recover_begin" answers "recovery", whatever the
// file's Argon2id lane count.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/crypto/argon2id.h"
#include "common/device_key/device_key.h"
#include "vault/src/vault/associated_data.h"
#include "vault/src/vault/enrolment.h"
#include "vault/src/vault/vault_file.h"
#include "vault/src/vault/vault_keys.h"
#include "vault/tests/core_vault_fixture.h"

namespace zenk::testing {
namespace {

using EmptyPasswordTest = CoreVaultTest;

// `file_text` (a vault enrolled with kPassword) with the smallest Argon2id
// memory and passes a file may name and `lanes` lanes: its TOTP secret and
// data key sealed again for the new settings. The
// recovery entries stay sealed under the old password key, so only wrong
// passwords may be sent to "recover_begin" with the result.
std::string with_lanes(const std::string& file_text, std::uint32_t lanes) {
  auto file = vault::parse_vault_file(file_text);
  EXPECT_TRUE(file.has_value());
  if (!file) return {};
  const auto& provider = platform::device_key_provider();
  auto device_key = provider.unwrap(file->device.blob, file->vault_id);
  EXPECT_TRUE(device_key.has_value());
  auto wrap_key = vault::totp_wrap_key(file->vault_id, device_key->span());
  auto totp_secret = crypto::open_bytes(
      wrap_key->span(), file->totp.secret,
      crypto::as_bytes(vault::associated_data(vault::SealedPurpose::kTotp, *file)));
  auto old_key = crypto::password_key(crypto::as_bytes(kPassword), file->salt_pw, file->argon);
  auto old_kek = vault::key_encryption_key(file->vault_id, old_key->span(), device_key->span(),
                                           totp_secret->span());
  auto data_key = crypto::open_key(
      old_kek->span(), file->dek,
      crypto::as_bytes(vault::associated_data(vault::SealedPurpose::kDek, *file)));
  EXPECT_TRUE(totp_secret && data_key);
  if (!totp_secret || !data_key) return {};

  file->argon = {vault::kMinArgon2Params.m_kib, vault::kMinArgon2Params.t, lanes};
  auto new_key = crypto::password_key(crypto::as_bytes(kPassword), file->salt_pw, file->argon);
  EXPECT_TRUE(new_key.has_value());
  EXPECT_TRUE(vault::seal_vault_secrets(*file, new_key->span(), device_key->span(),
                                        totp_secret->span(), data_key->span())
                  .has_value());
  const json::String text = vault::write_vault_file(*file);
  return std::string(text.data(), text.size());
}

TEST_F(EmptyPasswordTest, IsWrongAndCountedOnOneLaneAndOnSeveral) {
  const Enrolled vault = enrol();
  call_text(R"({"op":"lock"})");
  // A non-string "password" of each JSON kind, beside the empty text.
  const char* const passwords[] = {R"("")", "7", "null", R"([""])"};
  for (std::uint32_t lanes : {1u, 2u}) {
    SCOPED_TRACE("lanes " + std::to_string(lanes));
    std::string file = with_lanes(vault.file, lanes);
    ASSERT_FALSE(file.empty());
    std::uint64_t failures = 0;
    for (const char* password : passwords) {
      SCOPED_TRACE(password);
      for (const char* op : {"unlock", "reauth"}) {
        advance(1);
        const json::Value reply = call(Request(op)
                                           .text("file", file)
                                           .member("password", parse_json(password))
                                           .text("code", vault.authenticator.code(step())));
        EXPECT_EQ(member_names(reply), (std::vector<std::string>{"error", "file"}));
        EXPECT_EQ(member_text(reply, "error"), "wrong");
        file = member_text(reply, "file");
        EXPECT_EQ(file_state(file).failures, ++failures);
        // From the fifth failure on each one locks: wait it out, so that
        // the next attempt is evaluated again.
        set_now(std::max(now(), file_state(file).locked_until));
      }
      const json::Value reply = call(Request("recover_begin")
                                         .text("file", file)
                                         .member("password", parse_json(password))
                                         .text("code", vault.codes.front()));
      EXPECT_EQ(member_text(reply, "error"), "recovery");
    }
    // The file still opens with its password.
    set_now(std::max(now() + kPeriod, file_state(file).locked_until));
    const json::Value reply = parse_json(attempt("unlock", file, kPassword, vault.authenticator.code(step())));
    EXPECT_EQ(member_names(reply), (std::vector<std::string>{"file", "ok"}));
    call_text(R"({"op":"lock"})");
  }
}

}  // namespace
}  // namespace zenk::testing
