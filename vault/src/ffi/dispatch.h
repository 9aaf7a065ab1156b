// Choosing the operation named by a request's "op".
#ifndef ZENK_VAULT_SRC_FFI_DISPATCH_H_
#define ZENK_VAULT_SRC_FFI_DISPATCH_H_

#include <span>
#include <string_view>

#include "common/json/value.h"

namespace zenk::ffi {

using OperationFunction = json::Value (*)(const json::Value& request);

struct Operation {
  std::string_view name;
  OperationFunction run;
};

// Every operation the library serves, in one table.
std::span<const Operation> operations() noexcept;

// Runs the operation whose name equals the request's "op" exactly
// (case-sensitive); {"error":"invalid","message":"unknown op"} when the
// request is not an object, "op" is missing or not a string, or names no
// operation.
json::Value dispatch(const json::Value& request);

}  // namespace zenk::ffi

#endif  // ZENK_VAULT_SRC_FFI_DISPATCH_H_
