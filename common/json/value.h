// The JSON value tree shared by every reader and writer in the project.
//
// Every string in a tree (member names included) lives in zeroing storage, so
// a parsed request that held a password leaves nothing behind when it dies.
// Numbers keep their lexical class: callers that want "an unsigned integer
// that fits 64 bits" can refuse a negative number, a fraction, an exponent
// form or an integer that is too large without guessing from a double.
#ifndef ZENK_COMMON_JSON_VALUE_H_
#define ZENK_COMMON_JSON_VALUE_H_

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "common/platform/wipe.h"

namespace zenk::json {

using String = platform::SecretString;

enum class Type : std::uint8_t { kNull, kBool, kNumber, kString, kArray, kObject };

enum class NumberClass : std::uint8_t {
  kUnsigned,  // digits only, fits 64 bits: `value` holds it
  kTooLarge,  // digits only, above 2^64 - 1
  kNegative,  // "-" and digits ("-0" included)
  kFraction,  // has a "." but no exponent
  kExponent,  // has an "e" or "E"
};

struct Number {
  NumberClass number_class = NumberClass::kUnsigned;
  std::uint64_t value = 0;  // meaningful for kUnsigned only
  String text;              // the number as written, for every other class
};

class Value;
struct Member;
using Array = std::vector<Value, platform::ZeroingAllocator<Value>>;
// Members in the order they were read or added; names are unique within an
// object once the reader's duplicate policy has been applied.
using Object = std::vector<Member, platform::ZeroingAllocator<Member>>;

class Value {
 public:
  Value() = default;  // null

  // The factories are defined below Member: building the variant needs
  // Member complete (clang instantiates the variant's members at once).
  static Value boolean(bool b);
  static Value number(std::uint64_t n);
  static Value number(Number n);
  static Value string(std::string_view s);
  // Takes over the storage of `s` (no copy of a secret is left behind).
  static Value adopt_string(String&& s);
  static Value array();
  static Value object();

  Type type() const noexcept { return static_cast<Type>(storage_.index()); }
  bool is_null() const noexcept { return type() == Type::kNull; }
  bool is_bool() const noexcept { return type() == Type::kBool; }
  bool is_number() const noexcept { return type() == Type::kNumber; }
  bool is_string() const noexcept { return type() == Type::kString; }
  bool is_array() const noexcept { return type() == Type::kArray; }
  bool is_object() const noexcept { return type() == Type::kObject; }

  // Accessors; the value must have the named type.
  bool as_bool() const { return std::get<1>(storage_); }
  const Number& as_number() const { return std::get<2>(storage_); }
  const String& as_string() const { return std::get<3>(storage_); }
  String& as_string() { return std::get<3>(storage_); }
  const Array& as_array() const { return std::get<4>(storage_); }
  Array& as_array() { return std::get<4>(storage_); }
  const Object& as_object() const { return std::get<5>(storage_); }
  Object& as_object() { return std::get<5>(storage_); }

  // The number when this is an unsigned integer that fits 64 bits.
  std::optional<std::uint64_t> as_u64() const noexcept;

  // The member called `name` when this is an object that has it.
  const Value* find(std::string_view name) const noexcept;
  Value* find(std::string_view name) noexcept;

  // Objects: sets member `name`, replacing an existing one in its place.
  Value& set(std::string_view name, Value value);
  // Arrays: appends.
  Value& push_back(Value value);

 private:
  using Storage = std::variant<std::monostate, bool, Number, String, Array, Object>;
  explicit Value(Storage s);
  Storage storage_;
};

struct Member {
  String name;
  Value value;
};

inline Value::Value(Storage s) : storage_(std::move(s)) {}
inline Value Value::boolean(bool b) { return Value(Storage(std::in_place_index<1>, b)); }
inline Value Value::number(std::uint64_t n) {
  return Value(Storage(std::in_place_index<2>, Number{NumberClass::kUnsigned, n, {}}));
}
inline Value Value::number(Number n) { return Value(Storage(std::in_place_index<2>, std::move(n))); }
inline Value Value::string(std::string_view s) {
  return Value(Storage(std::in_place_index<3>, String(s)));
}
inline Value Value::adopt_string(String&& s) {
  return Value(Storage(std::in_place_index<3>, std::move(s)));
}
inline Value Value::array() { return Value(Storage(std::in_place_index<4>)); }
inline Value Value::object() { return Value(Storage(std::in_place_index<5>)); }

// string_member returns the text of member `name` of `object` when `object`
// is an object whose member of that name is a string, else the empty text.
// The view points into the tree (no copy of a secret is made) and is valid
// while that member lives.
std::string_view string_member(const Value& object, std::string_view name) noexcept;

// Overwrites with zeros every string value in the tree (nested ones included,
// member names excluded) across its whole capacity, and leaves each empty.
void wipe_strings(Value& value) noexcept;

}  // namespace zenk::json

#endif  // ZENK_COMMON_JSON_VALUE_H_
