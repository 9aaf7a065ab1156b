// Requests and replies of the call interface for tests: the core's request
// texts and reply readers (testing/core), and reply reading that fails the
// test on a text that is not JSON.
#ifndef ZENK_TESTING_SUPPORT_JSON_REPLIES_H_
#define ZENK_TESTING_SUPPORT_JSON_REPLIES_H_

#include <optional>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "common/json/value.h"
#include "testing/core/replies.h"
#include "testing/core/requests.h"

namespace zenk::testing {

// parse_json reads a reply or a vault file; a text that is not JSON fails the
// test and reads as null.
inline json::Value parse_json(std::string_view text) {
  std::optional<json::Value> value = read_json(text);
  if (!value) {
    ADD_FAILURE() << "not JSON: " << text.substr(0, 200);
    return json::Value();
  }
  return std::move(*value);
}

}  // namespace zenk::testing

#endif  // ZENK_TESTING_SUPPORT_JSON_REPLIES_H_
