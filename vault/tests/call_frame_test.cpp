// The call frame and dispatch, through the shared library loaded at run time.
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "testing/support/vault_library.h"

namespace zenk::testing {
namespace {

// The library is loaded on the first call and then shared by every test in this binary, so state
// inside it carries over from one test to the next. Initialisation of a local static is
// thread-safe, so the first call may come from a worker thread.
const VaultLibrary& vault() {
  static const VaultLibrary library;
  return library;
}

constexpr char kBadRequest[] = R"({"error":"invalid","message":"bad request"})";
constexpr char kUnknownOp[] = R"({"error":"invalid","message":"unknown op"})";
// Holds in whatever order the tests run, because no request in them completes an enrolment or an
// unlock.
constexpr char kFreshStatus[] = R"({"device":"dpapi","pending":false,"unlocked":false})";
constexpr char kOk[] = R"({"ok":true})";

TEST(CallFrame, RequestsAndTheirReplies) {
  struct Case {
    std::string request;
    std::string reply;
  };
  // Text that does not parse as JSON gets kBadRequest; text that parses but has no "op" string
  // exactly matching a known name gets kUnknownOp. So "{" is a bad request while "{}" is an
  // unknown op.
  const Case kCases[] = {
      {"", kBadRequest},
      {"null", kUnknownOp},
      {"[]", kUnknownOp},
      {"{", kBadRequest},
      {"{}", kUnknownOp},
      {"\"status\"", kUnknownOp},
      {R"({"op":"status"} x)", kBadRequest},
      {"\xEF\xBB\xBF{\"op\":\"status\"}", kBadRequest},
      {"{\"op\":\"st\xC3\"}", kBadRequest},
      {std::string(200, '[') + std::string(200, ']'), kBadRequest},
      {R"({"op":"STATUS"})", kUnknownOp},
      {R"({"op":"upd_nothing"})", kUnknownOp},
      {R"({"op":"status "})", kUnknownOp},
      {R"({"op":1})", kUnknownOp},
      {R"({"op":null})", kUnknownOp},
      {R"({"op":["status"]})", kUnknownOp},
      {" \r\n\t{\"op\":\"status\"}\n", kFreshStatus},
      {R"({"op":"status","extra":{"nested":[1,2,3]}})", kFreshStatus},
      {R"({"op":"lock"})", kOk},
      {R"({"op":"enroll_cancel"})", kOk},
      // The later "op" wins.
      {R"({"op":"status","op":"lock"})", kOk},
      {R"({"op":"lock","op":"status"})", kFreshStatus},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(vault().call(c.request), c.reply) << c.request.substr(0, 60);
  }
}

TEST(CallFrame, ReplyBufferIsExactAndRequestIsLeftAlone) {
  const std::string request = R"({"op":"status"})";
  const std::string before = request;
  // A start value that matches no expected reply, so the comparison below depends on the call
  // having stored the real length.
  std::size_t length = 12345;
  std::uint8_t* reply = vault().raw_call()(reinterpret_cast<const std::uint8_t*>(request.data()),
                                           request.size(), &length);
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(reply), length), kFreshStatus);
  vault().raw_free()(reply, length);
  EXPECT_EQ(request, before);
  // A request need not be zero-terminated: only request_length bytes count.
  const char unterminated[] = {'{', '}', 'x'};
  // With length 2 the library sees "{}" and answers kUnknownOp. Reading the 'x' too would make it
  // trailing text, which gets kBadRequest.
  reply = vault().raw_call()(reinterpret_cast<const std::uint8_t*>(unterminated), 2, &length);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(reply), length), kUnknownOp);
  vault().raw_free()(reply, length);
  // A null request of length 0 is an empty request.
  reply = vault().raw_call()(nullptr, 0, &length);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(reply), length), kBadRequest);
  vault().raw_free()(reply, length);
}

TEST(CallFrame, FreeIgnoresNullAndZeroLength) {
  vault().raw_free()(nullptr, 0);
  vault().raw_free()(nullptr, 10);
  std::uint8_t byte = 7;
  vault().raw_free()(&byte, 0);  // must not touch or release the buffer
  EXPECT_EQ(byte, 7);
}

// Many threads on the slot operations at once; the thread sanitizer build
// runs this too.
TEST(CallFrame, SlotOperationsFromManyThreads) {
  constexpr int kThreads = 8;
  constexpr int kCallsPerThread = 300;
  const char* kRequests[] = {R"({"op":"status"})", R"({"op":"lock"})",
                             R"({"op":"enroll_cancel"})"};
  std::vector<std::thread> threads;
  // One counter per thread, so the workers never write to the same element and need no lock.
  std::vector<int> bad(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kCallsPerThread; ++i) {
        // The offset by t makes threads start on different operations: thread 0 sends status,
        // lock, enroll_cancel, while thread 1 starts at lock.
        const int which = (i + t) % 3;
        const std::string reply = vault().call(kRequests[which]);
        // Only index 0 is "status"; the other two both answer kOk.
        const bool good = which == 0 ? reply == kFreshStatus : reply == kOk;
        bad[static_cast<std::size_t>(t)] += good ? 0 : 1;
      }
    });
  }
  // Joining first makes the workers' last writes to bad visible to the checks below.
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(bad[static_cast<std::size_t>(t)], 0) << t;
}

}  // namespace
}  // namespace zenk::testing
