// The content of the enrolment slot: a new (or recovered) vault that waits
// for its first TOTP code. Never written anywhere.
#ifndef ZENK_VAULT_SRC_VAULT_PENDING_ENROLMENT_H_
#define ZENK_VAULT_SRC_VAULT_PENDING_ENROLMENT_H_

#include "common/crypto/secret_bytes.h"
#include "common/platform/wipe.h"
#include "vault/src/vault/vault_file.h"

namespace zenk::vault {

struct PendingEnrolment {
  // The new vault file: "recovery" empty, "last_step" null, "failures" 0,
  // "locked_until" 0 and an empty "mac" until the confirmation completes it.
  VaultFile file;
  crypto::SecretBytes totp_secret;   // 32 bytes
  platform::SecretString uri;        // the otpauth URI; holds the secret
  crypto::SecretBytes password_key;  // 32 bytes
  crypto::SecretBytes device_key;    // 32 bytes
  crypto::SecretBytes data_key;      // 32 bytes

  PendingEnrolment() = default;
  PendingEnrolment(PendingEnrolment&&) noexcept = default;
  PendingEnrolment& operator=(PendingEnrolment&&) noexcept = default;
  // The URI may sit in the string's own inline storage, which no allocator
  // sees: wipe it explicitly. The key buffers wipe themselves.
  ~PendingEnrolment() { platform::wipe(uri); }
};

}  // namespace zenk::vault

#endif  // ZENK_VAULT_SRC_VAULT_PENDING_ENROLMENT_H_
