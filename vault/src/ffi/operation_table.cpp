// The operations of the call interface. A name that is not listed here
// answers "unknown op".
#include "vault/src/ffi/dispatch.h"
#include "vault/src/ffi/session_operations.h"

namespace zenk::ffi {
namespace {

constexpr Operation kOperations[] = {
    {"status", op_status},
    {"lock", op_lock},
    {"enroll_cancel", op_enroll_cancel},
};

}  // namespace

std::span<const Operation> operations() noexcept { return kOperations; }

}  // namespace zenk::ffi
