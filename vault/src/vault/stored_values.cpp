/*
 * Converts between JSON values and the types stored in vault files. The readers return false on a
 * null pointer, which is what fields_of leaves for a missing member, so its slots can be passed on
 * directly.
 */
#include "vault/src/vault/stored_values.h"

#include <limits>
#include <utility>

#include "common/codec/base64.h"

namespace zenk::vault {

using json::Value;

bool read_string(const Value* value, std::string& out) {
  if (value == nullptr || !value->is_string()) return false;
  out.assign(value->as_string().data(), value->as_string().size());
  return true;
}

bool read_u64(const Value* value, std::uint64_t& out) {
  if (value == nullptr) return false;
  std::optional<std::uint64_t> n = value->as_u64();
  if (!n) return false;
  out = *n;
  return true;
}

bool read_u32(const Value* value, std::uint32_t& out) {
  std::uint64_t n = 0;
  // Checked before narrowing: 4294967296 is refused, while a bare cast would turn it into 0.
  if (!read_u64(value, n) || n > std::numeric_limits<std::uint32_t>::max()) return false;
  out = static_cast<std::uint32_t>(n);
  return true;
}

bool read_base64(const Value* value, std::vector<std::uint8_t>& out) {
  if (value == nullptr || !value->is_string()) return false;
  auto bytes = codec::base64_decode<std::vector<std::uint8_t>>(value->as_string());
  if (!bytes) return false;
  out = std::move(*bytes);
  return true;
}

bool read_sealed(const Value* value, crypto::Sealed& out) {
  if (value == nullptr) return false;
  auto f = fields_of(*value, Names<3>{"nonce", "ct", "commit"});
  // Stops at the first part that does not read. Earlier parts of `out` may already be replaced by
  // then, so `out` counts only when the result is true.
  return f && all_present(*f) && read_base64((*f)[0], out.nonce) &&
         read_base64((*f)[1], out.ct) && read_base64((*f)[2], out.commit);
}

Value base64_value(std::span<const std::uint8_t> bytes) {
  return Value::adopt_string(codec::base64_encode<json::String>(bytes));
}

Value sealed_value(const crypto::Sealed& sealed) {
  Value v = Value::object();
  v.set("nonce", base64_value(sealed.nonce));
  v.set("ct", base64_value(sealed.ct));
  v.set("commit", base64_value(sealed.commit));
  return v;
}

}  // namespace zenk::vault
