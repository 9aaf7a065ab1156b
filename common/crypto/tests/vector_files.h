// Reading the third-party vector files in ZENK_TESTDATA_DIR.
#ifndef ZENK_COMMON_CRYPTO_TESTS_VECTOR_FILES_H_
#define ZENK_COMMON_CRYPTO_TESTS_VECTOR_FILES_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zenk::crypto::testing {

// The bytes of a hex string (either case, no separators). An odd length or a
// non-hex digit fails the current test and returns what was decoded so far.
std::vector<std::uint8_t> hex_bytes(std::string_view hex);

// Lower-case hex of `bytes`.
std::string to_hex(std::span<const std::uint8_t> bytes);

// The whole text of `relative_path` below ZENK_TESTDATA_DIR, or an empty
// string after failing the current test.
std::string read_vector_file(std::string_view relative_path);

// read_vector_file parsed as JSON (null after failing the test).
nlohmann::json read_vector_json(std::string_view relative_path);

}  // namespace zenk::crypto::testing

#endif  // ZENK_COMMON_CRYPTO_TESTS_VECTOR_FILES_H_
