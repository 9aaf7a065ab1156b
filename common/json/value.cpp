/*
 * Looks up, changes and wipes nodes of the value tree. Both find overloads, set and string_member
 * rest on one linear scan that compares names byte for byte. Objects and arrays are plain vectors,
 * so adding a member or item can move its siblings and leave earlier references to them dangling.
 */
#include "common/json/value.h"

namespace zenk::json {

std::optional<std::uint64_t> Value::as_u64() const noexcept {
  if (!is_number()) return std::nullopt;
  const Number& n = as_number();
  if (n.number_class != NumberClass::kUnsigned) return std::nullopt;
  return n.value;
}

const Value* Value::find(std::string_view name) const noexcept {
  if (!is_object()) return nullptr;
  for (const Member& m : as_object()) {
    if (std::string_view(m.name) == name) return &m.value;
  }
  return nullptr;
}

Value* Value::find(std::string_view name) noexcept {
  // as_const selects the const overload; without it this function would call itself without end.
  return const_cast<Value*>(std::as_const(*this).find(name));
}

std::string_view string_member(const Value& object, std::string_view name) noexcept {
  const Value* member = object.find(name);
  if (member == nullptr || !member->is_string()) return {};
  return member->as_string();
}

Value& Value::set(std::string_view name, Value value) {
  if (Value* existing = find(name)) {
    *existing = std::move(value);
    return *existing;
  }
  // For a value that is not an object, find gives null, so control arrives here and std::get
  // throws.
  Object& members = as_object();
  members.push_back(Member{String(name), std::move(value)});
  return members.back().value;
}

Value& Value::push_back(Value value) {
  Array& items = as_array();
  items.push_back(std::move(value));
  return items.back();
}

void wipe_strings(Value& value) noexcept {
  switch (value.type()) {
    case Type::kString:
      platform::wipe(value.as_string());
      break;
    case Type::kArray:
      for (Value& item : value.as_array()) wipe_strings(item);
      break;
    case Type::kObject:
      for (Member& m : value.as_object()) wipe_strings(m.value);
      break;
    default:
      break;
  }
}

}  // namespace zenk::json
