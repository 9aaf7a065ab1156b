/*
 * Builds the text that ties a sealed value to its purpose and to the file's parameters. Sealing
 * and opening must produce it byte for byte alike, so a change of label, order or separator makes
 * existing values unopenable.
 */
#include "vault/src/vault/associated_data.h"

#include "common/codec/hex.h"

namespace zenk::vault {

std::string_view purpose_label(SealedPurpose purpose) noexcept {
  switch (purpose) {
    case SealedPurpose::kTotp: return "totp";
    case SealedPurpose::kDek: return "dek";
    case SealedPurpose::kRecovery: return "recovery";
  }
  return "dek";  // unreachable: the switch covers the closed enum
}

std::string associated_data(SealedPurpose purpose, const VaultFile& file) {
  const totp::TotpParams& params = file.totp.params;
  std::string ad = "zenk-vault ";
  ad += purpose_label(purpose);
  ad += " v1|";
  ad += codec::hex_encode(file.vault_id);
  // Widening gives the list one element type. Values 65536, 3 and 1 append "|65536|3|1".
  for (std::uint64_t n : {std::uint64_t{file.argon.m_kib}, std::uint64_t{file.argon.t},
                          std::uint64_t{file.argon.p}}) {
    ad += '|';
    ad += std::to_string(n);
  }
  ad += '|';
  ad += totp::totp_alg_file_text(params.alg);
  ad += '|';
  ad += std::to_string(params.digits);
  ad += '|';
  ad += std::to_string(params.period);
  return ad;
}

}  // namespace zenk::vault
