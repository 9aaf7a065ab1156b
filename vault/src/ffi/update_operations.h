// The six update operations of the call interface ("upd_load", "upd_tick",
// "upd_keys", "upd_check", "upd_file_ok", "upd_install_result"): they read
// the request members, apply the update-trust module and build the reply.
// They use neither slot nor lock: the state travels in the request and the
// reply.
//
// Every reply that carries a state has "state" (the new sealed text, or ""
// when sealing failed, in which case the caller keeps its previous copy)
// and "decision", computed from that same new state. A stored state that
// does not open is never repaired: the operations start from the
// "untrusted" fresh state instead.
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
