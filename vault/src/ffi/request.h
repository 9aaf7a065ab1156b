// Reading the arguments of a parsed request.
#ifndef ZENK_VAULT_SRC_FFI_REQUEST_H_
#define ZENK_VAULT_SRC_FFI_REQUEST_H_

#include <string_view>

#include "common/json/value.h"

namespace zenk::ffi {

// The member's text when it is a JSON string, otherwise (missing, null, a
// number, an object...) the empty text. The view points into the request,
// which the frame wipes after the operation: no copy of a password or code
// is made here.
std::string_view request_string(const json::Value& request, std::string_view name) noexcept;

}  // namespace zenk::ffi

#endif  // ZENK_VAULT_SRC_FFI_REQUEST_H_
