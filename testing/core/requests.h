// Request texts of the call interface for tests, fuzzers and benchmarks.
#ifndef ZENK_TESTING_CORE_REQUESTS_H_
#define ZENK_TESTING_CORE_REQUESTS_H_

#include <string>
#include <string_view>
#include <utility>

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

  // The request's text, members in the replies' (sorted) order unless told
  // otherwise (kAsInserted: "op" first, then in the order they were set).
  std::string str(json::MemberOrder order = json::MemberOrder::kSorted) const {
    const json::String text = json::to_text(value_, order);
    return std::string(text.data(), text.size());
  }

 private:
  json::Value value_;
};

}  // namespace zenk::testing

#endif  // ZENK_TESTING_CORE_REQUESTS_H_
