// The call frame's reply when the work throws: this binary's operator new
// throws std::bad_alloc from its Nth call on, once armed, so every point of
// a request where an allocation can fail is tried. The frame must answer
// each with the operation's own reply or exactly {"error":"crypto"}: never
// nothing, never a cut or empty reply.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "testing/core/call_text.h"
#include "vault/src/ffi/call_frame.h"

namespace {

// Allocations left before operator new throws; -1: never.
std::atomic<long> g_allocations_left{-1};

void* allocate(std::size_t size) {
  long left = g_allocations_left.load();
  while (left > 0 && !g_allocations_left.compare_exchange_weak(left, left - 1)) {
  }
  if (left == 0) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr char kFallback[] = R"({"error":"crypto"})";

// The reply to `request` with operator new failing from its `n`th call on.
std::string reply_failing_at(std::string_view request, long n) {
  std::size_t length = 12345;
  g_allocations_left = n;
  std::uint8_t* reply = zenk::ffi::call(reinterpret_cast<const std::uint8_t*>(request.data()),
                                        request.size(), &length);
  g_allocations_left = -1;
  EXPECT_NE(reply, nullptr);
  if (reply == nullptr) return "(no reply, length " + std::to_string(length) + ")";
  std::string text(reinterpret_cast<const char*>(reply), length);
  zenk::ffi::free_reply(reply, length);
  return text;
}

TEST(CallFrameFallback, EveryFailedAllocationGetsAWholeReply) {
  struct Case {
    const char* request;
    const char* reply;  // when nothing fails
  };
  const Case kCases[] = {
      {R"({"op":"status"})", R"({"device":"dpapi","pending":false,"unlocked":false})"},
      {R"({"op":"lock"})", R"({"ok":true})"},
      {R"({"op":"nope"})", R"({"error":"invalid","message":"unknown op"})"},
      {"not json", R"({"error":"invalid","message":"bad request"})"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.request);
    ASSERT_EQ(zenk::testing::call_text(c.request), c.reply);
    // The first allocation is the frame's own copy of the request.
    EXPECT_EQ(reply_failing_at(c.request, 0), kFallback);
    bool whole = false;
    for (long n = 1; n < 10'000 && !whole; ++n) {
      const std::string reply = reply_failing_at(c.request, n);
      whole = reply == c.reply;
      if (!whole) {
        EXPECT_EQ(reply, kFallback) << "allocation " << n;
      }
    }
    EXPECT_TRUE(whole) << "never got through";
  }
}

}  // namespace
