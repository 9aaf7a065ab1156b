// Reading a whole input file of the signing tool.
#ifndef ZENK_TOOLS_ZENK_SIGN_READ_FILE_H_
#define ZENK_TOOLS_ZENK_SIGN_READ_FILE_H_

#include <expected>
#include <string>

#include "common/crypto/secret_bytes.h"

namespace zenk::sign {

// read_file returns the bytes of the file at `path`, in self-wiping storage
// because key files pass through here. The error is "PATH: " followed by the
// OS error text.
std::expected<crypto::SecretBytes, std::string> read_file(const std::string& path);

}  // namespace zenk::sign

#endif  // ZENK_TOOLS_ZENK_SIGN_READ_FILE_H_
