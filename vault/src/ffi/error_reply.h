// The reply object of a failed vault operation.
#ifndef ZENK_VAULT_SRC_FFI_ERROR_REPLY_H_
#define ZENK_VAULT_SRC_FFI_ERROR_REPLY_H_

#include <string_view>

#include "common/json/value.h"
#include "vault/src/vault/vault_error.h"

namespace zenk::ffi {

// {"error": kind} plus "until" for kRate and "message" for kDevice and
// kInvalid. Operations may add members (unlock adds "file").
json::Value error_reply(const vault::VaultError& error);

// {"error":"invalid","message": message}
json::Value invalid_reply(std::string_view message);

}  // namespace zenk::ffi

#endif  // ZENK_VAULT_SRC_FFI_ERROR_REPLY_H_
