// A fixture for tests of the vault operations through the static call frame
// (zenk::ffi::call, the body of zv_call): a test clock that the test moves,
// and the platform's device key provider in a temporary home folder.
#ifndef ZENK_VAULT_TESTS_CORE_VAULT_FIXTURE_H_
#define ZENK_VAULT_TESTS_CORE_VAULT_FIXTURE_H_

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "common/platform/clock.h"
#include "testing/core/call_text.h"
#include "testing/support/vault_calls.h"
#include "vault/src/ffi/call_frame.h"

namespace zenk::testing {

inline constexpr char kPassword[] = "correct horse battery staple";
// A start time at the beginning of a TOTP step, so step arithmetic is plain.
inline constexpr std::uint64_t kStart = 1'750'000'020;
inline constexpr std::uint64_t kPeriod = 30;
static_assert(kStart % kPeriod == 0);

class CoreVaultTest : public TempHomeSuite {
 protected:

  void SetUp() override {
    set_now(kStart);
    platform::set_clock_for_testing(&test_clock);
    call_text(R"({"op":"lock"})");
  }
  void TearDown() override {
    call_text(R"({"op":"lock"})");
    platform::set_clock_for_testing(nullptr);
  }

  static void set_now(std::uint64_t now) { now_.store(now); }
  static void advance(std::uint64_t seconds) { now_.fetch_add(seconds); }
  static std::uint64_t now() { return now_.load(); }
  static std::uint64_t step() { return now() / kPeriod; }

  static std::string call_text(std::string_view request) { return zenk::testing::call_text(request); }
  static std::string call_text(const Request& request) { return call_text(request.str()); }
  static json::Value call(const Request& request) { return parse_json(call_text(request)); }

  static std::string status() { return call_text(R"({"op":"status"})"); }
  static std::string status_text(bool pending, bool unlocked) {
    return std::string(R"({"device":"dpapi","pending":)") + (pending ? "true" : "false") +
           R"(,"unlocked":)" + (unlocked ? "true" : "false") + "}";
  }

  struct Offer {
    std::string reply;  // the reply text as sent
    std::string uri;
    Authenticator authenticator;
  };

  // "enroll_begin" with `request`'s members; fails the test unless it offers.
  static Offer begin(const Request& request) {
    Offer offer;
    offer.reply = call_text(request);
    const json::Value reply = parse_json(offer.reply);
    EXPECT_EQ(member_names(reply), (std::vector<std::string>{"qr", "uri"})) << offer.reply;
    offer.uri = member_text(reply, "uri");
    offer.authenticator = Authenticator::from_uri(offer.uri);
    return offer;
  }

  struct Enrolled {
    std::string file;
    std::vector<std::string> codes;
    Authenticator authenticator;
  };

  // "enroll_confirm" with the code of the current step.
  static Enrolled confirm(const Authenticator& authenticator) {
    const json::Value reply = call(Request("enroll_confirm").text("code", authenticator.code(step())));
    EXPECT_EQ(member_names(reply), (std::vector<std::string>{"codes", "file"}));
    Enrolled enrolled{member_text(reply, "file"), {}, authenticator};
    if (const json::Value* codes = reply.find("codes"); codes != nullptr && codes->is_array()) {
      for (const json::Value& c : codes->as_array()) {
        enrolled.codes.emplace_back(c.as_string().data(), c.as_string().size());
      }
    }
    EXPECT_EQ(enrolled.codes.size(), 10u);
    return enrolled;
  }

  // A confirmed vault, left unlocked; its "last_step" is the current step.
  static Enrolled enrol() {
    return confirm(begin(Request("enroll_begin").text("password", kPassword)).authenticator);
  }

  // "unlock" or "reauth" of `file`; returns the reply text.
  static std::string attempt(std::string_view op, std::string_view file, std::string_view password,
                             std::string_view code) {
    return call_text(Request(op).text("file", file).text("password", password).text("code", code));
  }

 private:
  static std::uint64_t test_clock() noexcept { return now_.load(); }

  static inline std::atomic<std::uint64_t> now_{kStart};
};

}  // namespace zenk::testing

#endif  // ZENK_VAULT_TESTS_CORE_VAULT_FIXTURE_H_
