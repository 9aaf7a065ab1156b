# Writes the translation unit that embeds the owner key file and the optional
# test key (see zenk_owner_keys.cmake). Run as
#   cmake -DKEYS_FILE=... [-DTEST_KEY_FILE=...] -DOUTPUT=... -P embed_owner_keys.cmake
# The run-time reader is stricter than CMake's JSON parser; the checks here
# catch the usual mistakes at build time rather than in the field.

# The bytes of `file` as a C array initialiser, always one byte longer than
# the file (a trailing 0), so that an empty file still gives a valid array.
function(bytes_initialiser file out_var)
  file(READ "${file}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  set(${out_var} "${bytes}0x00" PARENT_SCOPE)
endfunction()

file(READ "${KEYS_FILE}" keys_text)
string(JSON keys_type ERROR_VARIABLE keys_error TYPE "${keys_text}")
if(keys_error OR NOT keys_type STREQUAL "OBJECT")
  message(FATAL_ERROR "owner key file ${KEYS_FILE} is not a JSON object: ${keys_error}")
endif()
bytes_initialiser("${KEYS_FILE}" keys_bytes)

if(TEST_KEY_FILE)
  file(READ "${TEST_KEY_FILE}" test_text)
  string(STRIP "${test_text}" test_text)
  # The canonical padded Base64 of 32 bytes: 43 characters, the last one with
  # its two unused bits clear, and "=".
  string(LENGTH "${test_text}" test_length)
  if(NOT test_length EQUAL 44 OR NOT test_text MATCHES "^[A-Za-z0-9+/]+[AEIMQUYcgkosw048]=$")
    message(FATAL_ERROR "test key file ${TEST_KEY_FILE} does not hold the Base64 of a 32-byte key")
  endif()
  bytes_initialiser("${TEST_KEY_FILE}" test_bytes)
  set(test_key_body "return std::string_view(reinterpret_cast<const char*>(kTestKey), sizeof kTestKey - 1);")
  set(test_key_array "constexpr unsigned char kTestKey[] = {${test_bytes}};")
else()
  set(test_key_body "return std::nullopt;")
  set(test_key_array "")
endif()

set(unit "// Generated at build time from ${KEYS_FILE}")
if(TEST_KEY_FILE)
  string(APPEND unit " and ${TEST_KEY_FILE}")
endif()
string(APPEND unit "; do not edit.
#include \"update/trust/embedded_owner_keys.h\"

namespace zenk::update::embedded {
namespace {
constexpr unsigned char kKeyFile[] = {${keys_bytes}};
${test_key_array}
}  // namespace

std::string_view owner_key_file() noexcept {
  return std::string_view(reinterpret_cast<const char*>(kKeyFile), sizeof kKeyFile - 1);
}

std::optional<std::string_view> test_key() noexcept {
  ${test_key_body}
}

}  // namespace zenk::update::embedded
")

file(WRITE "${OUTPUT}" "${unit}")
