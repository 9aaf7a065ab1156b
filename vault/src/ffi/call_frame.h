// The call frame behind zv_call: copy, parse, wipe, dispatch, serialize.
#ifndef ZENK_VAULT_SRC_FFI_CALL_FRAME_H_
#define ZENK_VAULT_SRC_FFI_CALL_FRAME_H_

#include <cstddef>
#include <cstdint>

namespace zenk::ffi {

// zv_call and zv_free without the export decoration; tests of the static
// core call these directly.
std::uint8_t* call(const std::uint8_t* request, std::size_t request_length,
                   std::size_t* reply_length) noexcept;
void free_reply(std::uint8_t* reply, std::size_t reply_length) noexcept;

}  // namespace zenk::ffi

#endif  // ZENK_VAULT_SRC_FFI_CALL_FRAME_H_
