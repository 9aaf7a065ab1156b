// The update operations of the call interface: they read the request
// members and hand them to the update-trust module (vault/src/update/
// update_operations.h). They use neither slot nor lock.
#ifndef ZENK_VAULT_SRC_FFI_UPDATE_OPERATIONS_H_
#define ZENK_VAULT_SRC_FFI_UPDATE_OPERATIONS_H_

#include "common/json/value.h"

namespace zenk::ffi {

json::Value op_upd_load(const json::Value& request);
json::Value op_upd_tick(const json::Value& request);
json::Value op_upd_keys(const json::Value& request);
json::Value op_upd_check(const json::Value& request);
json::Value op_upd_file_ok(const json::Value& request);
json::Value op_upd_install_result(const json::Value& request);

}  // namespace zenk::ffi

#endif  // ZENK_VAULT_SRC_FFI_UPDATE_OPERATIONS_H_
