// The record blob reader ("ZNK3:" texts), alone and on the way to opening a
// record under the fixed unlocked vault, whose data key also sealed the
// seeds: mutations of a seed reach the decryption and the UTF-8 check.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/codec/utf8.h"
#include "fuzz/check.h"
#include "fuzz/fixtures.h"
#include "vault/src/vault/records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const zenk::vault::UnlockedVault vault = zenk::fuzz::fixed_unlocked_vault();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto blob = zenk::vault::read_blob(text);
  auto record = zenk::vault::open_record(vault, text);
  // Opening reads the blob first: what the reader refuses never opens.
  if (!blob) FUZZ_CHECK(!record.has_value());
  if (record) {
    FUZZ_CHECK(record->context == blob->context);
    FUZZ_CHECK(zenk::codec::is_valid_utf8(record->text));
  }
  return 0;
}
