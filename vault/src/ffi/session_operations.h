// The operations that only look at or empty the slots.
#ifndef ZENK_VAULT_SRC_FFI_SESSION_OPERATIONS_H_
#define ZENK_VAULT_SRC_FFI_SESSION_OPERATIONS_H_

#include "common/json/value.h"

namespace zenk::ffi {

json::Value op_status(const json::Value& request);
json::Value op_lock(const json::Value& request);
json::Value op_enroll_cancel(const json::Value& request);

}  // namespace zenk::ffi

#endif  // ZENK_VAULT_SRC_FFI_SESSION_OPERATIONS_H_
