/*
 * Turns Base64 key text into the key ring that the envelope checks take. The key file is parsed as
 * JSON and its two members are decoded independently; one that yields no 32-byte key becomes 32
 * zero bytes instead of an error. Text that is not JSON makes the parse itself fail, which
 * owner_keys() treats as fatal.
 */
#include "update/trust/owner_keys.h"

#include <algorithm>
#include <vector>

#include "common/codec/base64.h"
#include "common/codec/white_space.h"
#include "common/json/reader.h"
#include "common/platform/invariant.h"
#include "update/trust/embedded_owner_keys.h"

namespace zenk::update {
namespace {

std::optional<PublicKey> decode_key(std::string_view base64) {
  auto bytes = codec::base64_decode<std::vector<std::uint8_t>>(codec::trim_white_space(base64));
  // The length test must come before the copy, which writes into a fixed 32-byte array.
  if (!bytes || bytes->size() != kPublicKeyBytes) return std::nullopt;
  PublicKey key;
  std::copy(bytes->begin(), bytes->end(), key.begin());
  return key;
}

PublicKey member_key(const json::Value& file, std::string_view name) {
  const json::Value* member = file.find(name);
  if (member == nullptr || !member->is_string()) return PublicKey{};
  return decode_key(member->as_string()).value_or(PublicKey{});
}

}  // namespace

bool is_placeholder(const PublicKey& key) noexcept {
  return std::all_of(key.begin(), key.end(), [](std::uint8_t b) { return b == 0; });
}

bool has_placeholder(const OwnerKeys& keys) noexcept {
  return is_placeholder(keys.main) || is_placeholder(keys.backup);
}

std::optional<OwnerKeys> parse_owner_keys(std::string_view file_text,
                                          std::optional<std::string_view> test_key) {
  auto file = json::parse(file_text, json::Duplicates::kLaterWins);
  if (!file) return std::nullopt;
  OwnerKeys keys;
  keys.main = member_key(*file, "main");
  keys.backup = member_key(*file, "backup");
  // An undecodable test key stays absent rather than zero, so open_trusted adds no "test" signer
  // for it.
  if (test_key) keys.test = decode_key(*test_key);
  return keys;
}

OwnerKeys owner_keys() {
  std::optional<OwnerKeys> keys =
      parse_owner_keys(embedded::owner_key_file(), embedded::test_key());
  // The build checks the file, so one that does not parse is a broken
  // build, not bad input.
  ZENK_INVARIANT(keys.has_value());
  return *std::move(keys);
}

}  // namespace zenk::update
