// Reading replies of the call interface (and vault files) for tests, fuzzers
// and benchmarks, without a test framework: what a caller does with a text
// that is not JSON is the caller's choice (the gtest layer fails the test,
// testing/support/json_replies.h).
#ifndef ZENK_TESTING_CORE_REPLIES_H_
#define ZENK_TESTING_CORE_REPLIES_H_

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/json/reader.h"
#include "common/json/value.h"
#include "common/json/writer.h"

namespace zenk::testing {

// read_json parses a reply or a vault file, refusing duplicate names;
// nothing when the text is not JSON.
inline std::optional<json::Value> read_json(std::string_view text) {
  auto value = json::parse(text, json::Duplicates::kRefuse);
  if (!value) return std::nullopt;
  return std::move(*value);
}

// member_text returns the string member `name` of `object`, or "".
inline std::string member_text(const json::Value& object, std::string_view name) {
  const json::Value* member = object.find(name);
  if (member == nullptr || !member->is_string()) return {};
  return std::string(member->as_string().data(), member->as_string().size());
}

// reply_member returns the string member `name` of the reply text `reply`,
// or "" (also when the text is not JSON).
inline std::string reply_member(std::string_view reply, std::string_view name) {
  const std::optional<json::Value> value = read_json(reply);
  return value ? member_text(*value, name) : std::string();
}

// member_names lists the members of `object` in their order in the text.
inline std::vector<std::string> member_names(const json::Value& object) {
  std::vector<std::string> names;
  if (!object.is_object()) return names;
  for (const json::Member& m : object.as_object()) names.emplace_back(m.name.data(), m.name.size());
  return names;
}

// text_of returns the compact text of `value`, members in the order they
// were set.
inline std::string text_of(const json::Value& value) {
  const json::String text = json::to_text(value, json::MemberOrder::kAsInserted);
  return std::string(text.data(), text.size());
}

}  // namespace zenk::testing

#endif  // ZENK_TESTING_CORE_REPLIES_H_
