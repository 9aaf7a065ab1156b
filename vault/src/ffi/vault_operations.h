// The vault operations of the call interface: their request members, slot
// and lock discipline, and replies.
#ifndef ZENK_VAULT_SRC_FFI_VAULT_OPERATIONS_H_
#define ZENK_VAULT_SRC_FFI_VAULT_OPERATIONS_H_

#include "common/json/value.h"

namespace zenk::ffi {

json::Value op_enroll_begin(const json::Value& request);
json::Value op_enroll_confirm(const json::Value& request);
json::Value op_recover_begin(const json::Value& request);
json::Value op_unlock(const json::Value& request);
json::Value op_reauth(const json::Value& request);
json::Value op_seal(const json::Value& request);
json::Value op_open(const json::Value& request);
json::Value op_ctx(const json::Value& request);

}  // namespace zenk::ffi

#endif  // ZENK_VAULT_SRC_FFI_VAULT_OPERATIONS_H_
