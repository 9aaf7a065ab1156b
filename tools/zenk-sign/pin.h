// Where the PIN of a token comes from. A PIN is never taken from the
// command line: only from a file, an environment variable named on it, or
// the terminal, and it lives in wiping storage.
#ifndef ZENK_TOOLS_ZENK_SIGN_PIN_H_
#define ZENK_TOOLS_ZENK_SIGN_PIN_H_

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "common/platform/wipe.h"
#include "tools/zenk-sign/token_error.h"

namespace zenk::sign {

struct PinSource {
  std::optional<std::string> file;  // --pin-file, or the URI's pin-source
  std::optional<std::string> env;   // --pin-env: the variable's name
};

// read_pin returns the PIN from `source`: the file's bytes without one
// final LF or CRLF, or the variable's value; with neither, what the user
// types on the terminal without echo after `prompt`. Fails at once with
// kNoTerminal when there is no terminal, and with kPinSource when the file
// or variable cannot be read.
std::expected<platform::SecretString, TokenFailure> read_pin(const PinSource& source,
                                                              std::string_view prompt);

// prompt_on_terminal asks on the terminal itself (not the standard
// streams) with echo off and returns the line typed, without its end.
// Implemented once per system.
std::expected<platform::SecretString, TokenFailure> prompt_on_terminal(std::string_view prompt);

}  // namespace zenk::sign

#endif  // ZENK_TOOLS_ZENK_SIGN_PIN_H_
