#include "tools/zenk-sign/pin.h"

#include <algorithm>
#include <cstdlib>

#include "tools/zenk-sign/read_file.h"

namespace zenk::sign {
namespace {

// A PIN's text on the heap (a short string would sit inside the object,
// where moves leave copies behind), so the allocator wipes every copy.
platform::SecretString pin_text(std::string_view text) {
  platform::SecretString pin;
  pin.reserve(std::max<std::size_t>(text.size(), 128));
  pin.append(text);
  return pin;
}

}  // namespace

std::expected<platform::SecretString, TokenFailure> read_pin(const PinSource& source,
                                                              std::string_view prompt) {
  if (source.file) {
    auto bytes = read_file(*source.file);
    if (!bytes) return std::unexpected(TokenFailure{TokenError::kPinSource, bytes.error()});
    platform::SecretString pin =
        pin_text({reinterpret_cast<const char*>(bytes->data()), bytes->size()});
    // Editors end a file with a line feed (CR LF on Windows); a PIN never
    // ends with one.
    if (pin.ends_with('\n')) pin.pop_back();
    if (pin.ends_with('\r')) pin.pop_back();
    return pin;
  }
  if (source.env) {
    const char* value = std::getenv(source.env->c_str());
    if (value == nullptr) {
      return std::unexpected(
          TokenFailure{TokenError::kPinSource, "the variable " + *source.env + " is not set"});
    }
    return pin_text(value);
  }
  return prompt_on_terminal(prompt);
}

}  // namespace zenk::sign
