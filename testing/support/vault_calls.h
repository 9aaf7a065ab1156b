// Test support for the vault operations, shared by the tests through the
// shared library and those through the static call frame: the attempt state
// of a vault file, and an authenticator that computes codes from an
// enrolment's otpauth URI (on the core's, testing/core/authenticator.h),
// failing the test where it cannot. Requests, replies and a temporary home
// folder for the platform's device key provider come with it.
#ifndef ZENK_TESTING_SUPPORT_VAULT_CALLS_H_
#define ZENK_TESTING_SUPPORT_VAULT_CALLS_H_

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "testing/core/authenticator.h"
#include "testing/support/json_replies.h"
#include "testing/support/temp_home.h"
#include "vault/src/totp/totp.h"

namespace zenk::testing {

// FileState is the attempt state of a vault file text (written in object form).
struct FileState {
  std::optional<std::uint64_t> last_step;
  std::uint64_t failures = 0;
  std::uint64_t locked_until = 0;
  friend bool operator==(const FileState&, const FileState&) = default;
};

inline FileState file_state(std::string_view file_text) {
  FileState state;
  const json::Value file = parse_json(file_text);
  const json::Value* s = file.find("state");
  if (s == nullptr) {
    ADD_FAILURE() << "no state in " << file_text.substr(0, 200);
    return state;
  }
  if (const json::Value* step = s->find("last_step"); step != nullptr && !step->is_null()) {
    state.last_step = step->as_u64();
  }
  if (const json::Value* f = s->find("failures"); f != nullptr) state.failures = f->as_u64().value_or(~0ull);
  if (const json::Value* u = s->find("locked_until"); u != nullptr) {
    state.locked_until = u->as_u64().value_or(~0ull);
  }
  return state;
}

inline std::ostream& operator<<(std::ostream& out, const FileState& s) {
  out << "{last_step ";
  if (s.last_step) {
    out << *s.last_step;
  } else {
    out << "null";
  }
  return out << ", failures " << s.failures << ", locked_until " << s.locked_until << "}";
}

// edited_file returns `file_text` after `edit` changed its parsed tree.
template <typename Edit>
std::string edited_file(std::string_view file_text, Edit&& edit) {
  json::Value file = parse_json(file_text);
  edit(file);
  return text_of(file);
}

// Authenticator computes the codes that an authenticator app shows for the
// secret and parameters of an otpauth URI.
class Authenticator {
 public:
  static Authenticator from_uri(std::string_view uri) {
    Authenticator a;
    std::optional<OtpauthSecret> read = read_otpauth_uri(uri);
    if (!read) {
      ADD_FAILURE() << "no secret in " << uri;
      return a;
    }
    a.otpauth_ = std::move(*read);
    EXPECT_EQ(a.otpauth_.secret.size(), 32u) << "secret of " << uri;
    return a;
  }

  std::string code(std::uint64_t step) const {
    std::optional<std::string> code = otpauth_code(otpauth_, step);
    EXPECT_TRUE(code.has_value());
    return code.value_or(std::string());
  }

  // A code of `step` with its first digit changed: never that step's code.
  std::string wrong_code(std::uint64_t step) const { return with_first_digit_changed(code(step)); }

  const totp::TotpParams& params() const { return otpauth_.params; }

 private:
  OtpauthSecret otpauth_;
};

}  // namespace zenk::testing

#endif  // ZENK_TESTING_SUPPORT_VAULT_CALLS_H_
