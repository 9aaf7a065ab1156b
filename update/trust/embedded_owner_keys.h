// The owner key file and test key compiled into the program. Implemented only
// by the translation unit that zenk_owner_keys_library() generates in CMake;
// read through owner_keys() (owner_keys.h), never directly.
#ifndef ZENK_UPDATE_TRUST_EMBEDDED_OWNER_KEYS_H_
#define ZENK_UPDATE_TRUST_EMBEDDED_OWNER_KEYS_H_

#include <optional>
#include <string_view>

namespace zenk::update::embedded {

// The bytes of the owner key file, exactly as in the file the build used.
std::string_view owner_key_file() noexcept;

// The Base64 test public key of a test build, or nothing.
std::optional<std::string_view> test_key() noexcept;

}  // namespace zenk::update::embedded

#endif  // ZENK_UPDATE_TRUST_EMBEDDED_OWNER_KEYS_H_
