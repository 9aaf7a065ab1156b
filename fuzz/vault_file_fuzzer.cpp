// The vault file reader. A file it accepts must be written back as a text
// that it accepts again and that writes back identically.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/check.h"
#include "vault/src/vault/vault_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto file = zenk::vault::parse_vault_file(text);
  if (!file) return 0;
  const zenk::json::String written = zenk::vault::write_vault_file(*file);
  auto again = zenk::vault::parse_vault_file(written);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(zenk::vault::write_vault_file(*again) == written);
  return 0;
}
