// The operations of the call interface. A name that is not listed here
// answers "unknown op".
#include "vault/src/ffi/dispatch.h"
#include "vault/src/ffi/session_operations.h"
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
};

}  // namespace

std::span<const Operation> operations() noexcept { return kOperations; }

}  // namespace zenk::ffi
