// Reading and writing the stored values that vault files and record blobs
// share: structured values in object or array form, unsigned integers by
// their lexical class, strict Base64 and `Sealed` values.
#ifndef ZENK_VAULT_SRC_VAULT_STORED_VALUES_H_
#define ZENK_VAULT_SRC_VAULT_STORED_VALUES_H_

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/crypto/sealed.h"
#include "common/json/value.h"

namespace zenk::vault {

// The values of one structured value's members in the file's member order;
// null where an object lacks a member.
template <std::size_t N>
using Fields = std::array<const json::Value*, N>;

template <std::size_t N>
using Names = std::array<std::string_view, N>;

// Accepts the object form (any order, unknown names skipped, a repeated name
// refused) and the array form (exactly N values, in order).
template <std::size_t N>
std::optional<Fields<N>> fields_of(const json::Value& value, const Names<N>& names) {
  Fields<N> fields{};
  if (value.is_array()) {
    const json::Array& items = value.as_array();
    if (items.size() != N) return std::nullopt;
    for (std::size_t i = 0; i < N; ++i) fields[i] = &items[i];
    return fields;
  }
  if (!value.is_object()) return std::nullopt;
  for (const json::Member& member : value.as_object()) {
    auto it = std::find(names.begin(), names.end(), std::string_view(member.name));
    if (it == names.end()) continue;
    const json::Value*& slot = fields[static_cast<std::size_t>(it - names.begin())];
    // The reader already refuses repeated names; this keeps the rule local.
    if (slot != nullptr) return std::nullopt;
    slot = &member.value;
  }
  return fields;
}

template <std::size_t N>
bool all_present(const Fields<N>& fields) {
  return std::none_of(fields.begin(), fields.end(), [](const json::Value* v) { return v == nullptr; });
}

// Each reader is false when `value` is null or not of its type.
bool read_string(const json::Value* value, std::string& out);
// as_u64 answers only for the plain unsigned class: a negative number, a
// fraction, an exponent form and anything above 2^64 - 1 are refused.
bool read_u64(const json::Value* value, std::uint64_t& out);
bool read_u32(const json::Value* value, std::uint32_t& out);
bool read_base64(const json::Value* value, std::vector<std::uint8_t>& out);
// {"nonce","ct","commit"} or their array, each strict Base64.
bool read_sealed(const json::Value* value, crypto::Sealed& out);

json::Value base64_value(std::span<const std::uint8_t> bytes);
// The Sealed object with its members in the order "nonce", "ct", "commit".
json::Value sealed_value(const crypto::Sealed& sealed);

}  // namespace zenk::vault

#endif  // ZENK_VAULT_SRC_VAULT_STORED_VALUES_H_
