// The operations of the call interface. A name that is not listed here
// answers "unknown op".
#include "vault/src/ffi/dispatch.h"
#include "vault/src/ffi/session_operations.h"
#include "vault/src/ffi/update_operations.h"
#include "vault/src/ffi/vault_operations.h"

namespace zenk::ffi {
namespace {

constexpr Operation kOperations[] = {
    {"status", op_status},
    {"lock", op_lock},
    {"unlock", op_unlock},
    {"reauth", op_reauth},
    {"enroll_begin", op_enroll_begin},
    {"enroll_confirm", op_enroll_confirm},
    {"enroll_cancel", op_enroll_cancel},
    {"recover_begin", op_recover_begin},
    {"seal", op_seal},
    {"open", op_open},
    {"ctx", op_ctx},
    {"upd_load", op_upd_load},
    {"upd_tick", op_upd_tick},
    {"upd_keys", op_upd_keys},
    {"upd_check", op_upd_check},
    {"upd_file_ok", op_upd_file_ok},
    {"upd_install_result", op_upd_install_result},
};

}  // namespace

std::span<const Operation> operations() noexcept { return kOperations; }

}  // namespace zenk::ffi
