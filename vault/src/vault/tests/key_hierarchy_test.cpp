// The vault's associated data and key derivations, against values computed
// independently (Python's hmac module) from the documented formulas.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "common/codec/hex.h"
#include "common/crypto/sealed.h"
#include "vault/src/vault/associated_data.h"
#include "vault/src/vault/vault_keys.h"

namespace zenk::vault {
namespace {

// Consecutive byte values: bytes_from(0x20, 32) gives 20..3f. The cast would wrap past ff.
std::vector<std::uint8_t> bytes_from(std::uint8_t first, std::size_t count) {
  std::vector<std::uint8_t> out(count);
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(first + i);
  return out;
}

VaultFile file_with_id(std::initializer_list<std::uint8_t> id) {
  VaultFile file;
  // The copy does not check the target's size, so `id` may hold at most as many bytes as a vault
  // id.
  std::copy(id.begin(), id.end(), file.vault_id.begin());
  file.argon = kEnrolmentArgon2Params;
  file.totp.params = {totp::TotpAlg::kSha1, 6, 30};
  return file;
}

// Pins the exact text, since sealed values open only with the same associated data: a changed
// label, separator or field order would lock existing files. The first three cases differ only in
// the purpose label.
TEST(AssociatedData, NamesVaultParametersAndPurpose) {
  VaultFile file = file_with_id({0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99,
                                 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff});
  EXPECT_EQ(associated_data(SealedPurpose::kTotp, file),
            "zenk-vault totp v1|00112233445566778899aabbccddeeff|131072|3|1|Sha1|6|30");
  EXPECT_EQ(associated_data(SealedPurpose::kDek, file),
            "zenk-vault dek v1|00112233445566778899aabbccddeeff|131072|3|1|Sha1|6|30");
  EXPECT_EQ(associated_data(SealedPurpose::kRecovery, file),
            "zenk-vault recovery v1|00112233445566778899aabbccddeeff|131072|3|1|Sha1|6|30");

  // Every number in decimal without leading zeros, the other hash's name.
  file.vault_id.fill(0x0a);
  // 4294967295 is the largest 32-bit value and must appear unsigned; 10 shows a number of two
  // digits.
  file.argon = {4294967295u, 10, 4};
  file.totp.params = {totp::TotpAlg::kSha256, 8, 30};
  EXPECT_EQ(associated_data(SealedPurpose::kDek, file),
            "zenk-vault dek v1|0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a|4294967295|10|4|Sha256|8|30");
}

TEST(VaultKeys, DeriveWithTheirOwnLabelsAndInputOrder) {
  VaultId vault_id{};
  const auto id = bytes_from(0x00, 16);
  std::copy(id.begin(), id.end(), vault_id.begin());
  // The inputs use separate ranges (00..0f, 20..3f, 40..5f, 60..7f, 80..8f), so two swapped inputs
  // change the derived key instead of passing unnoticed.
  const auto device = bytes_from(0x20, 32);
  const auto password = bytes_from(0x40, 32);
  const auto totp_secret = bytes_from(0x60, 32);
  const auto entry_salt = bytes_from(0x80, 16);
  // Passed with its hyphens as plain bytes; begin_recovery normalises a typed code before it gets
  // to this derivation.
  const std::string code = "ABCDE-FGHIJ-KLMNO-PQRST";

  // A failed derivation becomes the text "failed", so the comparison reports it instead of reading
  // a key that is not there.
  auto hex = [](const std::expected<crypto::SecretBytes, VaultError>& key) {
    return key ? codec::hex_encode(key->span()) : std::string("failed");
  };
  EXPECT_EQ(hex(totp_wrap_key(vault_id, device)),
            "db6853816b219203491a7f3315f78d003c6e190f02720a39399bdf3876d09b08");
  EXPECT_EQ(hex(state_mac_key(vault_id, device)),
            "72040dc402769becb78f6e8d1a8050b0380c7d17d5af3399596e6a5fcd1381a0");
  EXPECT_EQ(hex(key_encryption_key(vault_id, password, device, totp_secret)),
            "7dc8c4e9a995e3d7543dcc40f4361e5554c0ed7c578914a775cdaeee22405890");
  auto code_key = recovery_code_key(entry_salt, crypto::as_bytes(code));
  EXPECT_EQ(hex(code_key), "163557c76dbfbff1713b8debcbd019c32ede7830640b08ed54ee1981f0f21a5a");
  // The next derivation dereferences code_key, so the test has to stop here if there is none.
  ASSERT_TRUE(code_key.has_value());
  EXPECT_EQ(hex(recovery_key_encryption_key(vault_id, password, code_key->span())),
            "7a738804262cfa0a1e2ed83738e7f1fc48b668ec191932b982e4c28b2e2bfd6d");
}

// A file whose Argon2id or TOTP numbers were edited within the reader's
// limits still reads, but its sealed TOTP secret no longer opens.
TEST(AssociatedData, EditedParametersStopTheSecretFromOpening) {
  VaultFile file = file_with_id({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  const auto key = bytes_from(0x20, 32);
  const auto secret = bytes_from(0x60, 32);
  // The raw bytes serve as the key without any derivation, so only the associated data can decide
  // whether the secret opens.
  auto sealed =
      crypto::seal_bytes(key, secret, crypto::as_bytes(associated_data(SealedPurpose::kTotp, file)));
  ASSERT_TRUE(sealed.has_value());
  file.totp.secret = *sealed;
  const json::String text = write_vault_file(file);

  // Rebuilds the associated data from the file as read, so an edited number enters it. The
  // expectation on the read matters: without it, an edit refused by the parser would also return
  // false and look like a pass.
  auto opens = [&](std::string_view edited) {
    auto read = parse_vault_file(edited);
    EXPECT_TRUE(read.has_value());
    if (!read) return false;
    return crypto::open_bytes(key, read->totp.secret,
                              crypto::as_bytes(associated_data(SealedPurpose::kTotp, *read)))
        .has_value();
  };
  const std::string original(text.data(), text.size());
  // The control case: the unedited text must open, otherwise the failures below would prove
  // nothing.
  EXPECT_TRUE(opens(original));
  for (auto [from, to] : {std::pair{R"("t":3)", R"("t":4)"},
                          std::pair{R"("m_kib":131072)", R"("m_kib":131073)"},
                          std::pair{R"("p":1)", R"("p":2)"},
                          std::pair{R"("digits":6)", R"("digits":8)"},
                          std::pair{R"("alg":"Sha1")", R"("alg":"Sha256")"}}) {
    SCOPED_TRACE(to);
    std::string edited = original;
    // Each `from` must occur in the text, because replace throws when find returns npos.
    edited.replace(edited.find(from), std::string_view(from).size(), to);
    EXPECT_FALSE(opens(edited));
  }
  // The same secret under the "dek" purpose does not open either.
  EXPECT_FALSE(crypto::open_bytes(key, file.totp.secret,
                                  crypto::as_bytes(associated_data(SealedPurpose::kDek, file)))
                   .has_value());
}

}  // namespace
}  // namespace zenk::vault
