// Requests and replies of the call interface for tests: request texts, and
// reply reading that fails the test on a text that is not JSON.
#ifndef ZENK_TESTING_SUPPORT_JSON_REPLIES_H_
#define ZENK_TESTING_SUPPORT_JSON_REPLIES_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/json/reader.h"
#include "common/json/value.h"
#include "common/json/writer.h"

namespace zenk::testing {

// Request builds the text of one request: {"op": op, ...members}.
class Request {
 public:
  explicit Request(std::string_view op) : value_(json::Value::object()) {
    value_.set("op", json::Value::string(op));
  }
  Request& text(std::string_view name, std::string_view value) {
    value_.set(name, json::Value::string(value));
    return *this;
  }
  Request& member(std::string_view name, json::Value value) {
    value_.set(name, std::move(value));
    return *this;
  }
  std::string str() const {
    const json::String text = json::to_text(value_);
    return std::string(text.data(), text.size());
  }

 private:
  json::Value value_;
};

// parse_json reads a reply or a vault file; a text that is not JSON fails the
// test and reads as null.
inline json::Value parse_json(std::string_view text) {
  auto value = json::parse(text, json::Duplicates::kRefuse);
  if (!value) {
    ADD_FAILURE() << "not JSON: " << text.substr(0, 200);
    return json::Value();
  }
  return std::move(*value);
}

// member_text returns the string member `name` of `object`, or "".
inline std::string member_text(const json::Value& object, std::string_view name) {
  const json::Value* member = object.find(name);
  if (member == nullptr || !member->is_string()) return {};
  return std::string(member->as_string().data(), member->as_string().size());
}

// member_names lists the members of `object` in their order in the text.
inline std::vector<std::string> member_names(const json::Value& object) {
  std::vector<std::string> names;
  if (!object.is_object()) return names;
  for (const json::Member& m : object.as_object()) names.emplace_back(m.name.data(), m.name.size());
  return names;
}

inline std::string text_of(const json::Value& value) {
  const json::String text = json::to_text(value, json::MemberOrder::kAsInserted);
  return std::string(text.data(), text.size());
}

}  // namespace zenk::testing

#endif  // ZENK_TESTING_SUPPORT_JSON_REPLIES_H_
