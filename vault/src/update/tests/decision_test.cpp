// The decision over time and state: the modes, their precedence and the day
// counts.
#include "vault/src/update/decision.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "common/json/writer.h"

namespace zenk::update {
namespace {

constexpr std::uint64_t T = 1'700'000'000;
constexpr std::uint64_t kWeek = 604800;

State fresh() { return new_update_state(T, FreshState::kNew); }

State with(std::function<void(State&)> edit) {
  State s = fresh();
  edit(s);
  return s;
}

struct Expected {
  Mode mode;
  std::optional<std::uint64_t> grace;
  std::uint64_t offline_days;
  std::string message = {};
};

struct Case {
  const char* what;
  State state;
  std::uint64_t now;
  Expected expected;
};

TEST(Decision, OverTimeAndState) {
  const State untrusted = new_update_state(T, FreshState::kUntrusted);
  const State clock_mark = with([](State& s) {
    s.last_ok = 6000;
    s.max_now = 10000;
  });
  const State stopped = with([](State& s) {
    s.stop = Stop{"x", "stopped"};
    s.blocked = true;
    s.block_message = "blocked";
    s.min_version = "9.0.0";
  });
  const State blocked = with([](State& s) {
    s.blocked = true;
    s.block_message = "blocked";
    s.min_version = "9.0.0";
  });
  // Running 1.2.3 with a minimum of 1.3.0 accepted at T.
  const State minimum = with([](State& s) {
    s.min_version = "1.3.0";
    s.min_since = T;
  });
  const State minimum_failed = with([](State& s) {
    s.min_version = "1.3.0";
    s.min_since = T;
    s.install_failed_at = T + 250000;
    s.install_error = "failed";
  });
  // A failed install long before the grace ended extends nothing.
  const State minimum_failed_early = with([](State& s) {
    s.min_version = "1.3.0";
    s.min_since = T;
    s.install_failed_at = T + 1000;
  });
  const State minimum_not_above = with([](State& s) { s.min_version = "1.2.3"; });
  const State minimum_not_a_version = with([](State& s) { s.min_version = "1.3"; });

  const Case kCases[] = {
      // The offline allowance from a fresh "new" state; rounded-up days.
      {"new", fresh(), T, {Mode::kOk, std::nullopt, 7}},
      {"new + 1 s", fresh(), T + 1, {Mode::kOk, std::nullopt, 7}},
      {"new + 1 day", fresh(), T + 86400, {Mode::kOk, std::nullopt, 6}},
      {"new + 7 days - 1 s", fresh(), T + kWeek - 1, {Mode::kOk, std::nullopt, 1}},
      {"new + 7 days", fresh(), T + kWeek, {Mode::kOffline, std::nullopt, 0}},
      {"new + 7 days + 1 s", fresh(), T + kWeek + 1, {Mode::kOffline, std::nullopt, 0}},
      // "untrusted": offline at once, whatever the time.
      {"untrusted", untrusted, T, {Mode::kOffline, std::nullopt, 0}},
      {"untrusted later", untrusted, T + 100, {Mode::kOffline, std::nullopt, 0}},
      // The clock mark: set back by more than an hour from 10000.
      {"clock 6399", clock_mark, 6399, {Mode::kClock, std::nullopt, 7}},
      {"clock 6400", clock_mark, 6400, {Mode::kOk, std::nullopt, 7}},
      {"clock 0", clock_mark, 0, {Mode::kClock, std::nullopt, 8}},
      // Precedence: clock > offline > stop > blocked > minimum version.
      {"stop", stopped, T, {Mode::kStop, std::nullopt, 7, "stopped"}},
      {"stop, clock", stopped, T - 3601, {Mode::kClock, std::nullopt, 8}},
      {"stop, offline", stopped, T + kWeek, {Mode::kOffline, std::nullopt, 0}},
      {"blocked", blocked, T, {Mode::kBlocked, std::nullopt, 7, "blocked"}},
      {"blocked, offline", blocked, T + kWeek, {Mode::kOffline, std::nullopt, 0}},
      // The minimum version's grace: 3 days, counted in rounded-up days.
      {"min at T", minimum, T, {Mode::kOk, 3, 7}},
      {"min at T + 1", minimum, T + 1, {Mode::kOk, 3, 7}},
      {"min at T + 2 days", minimum, T + 172800, {Mode::kOk, 1, 5}},
      {"min at T + 3 days - 1 s", minimum, T + 259199, {Mode::kOk, 1, 5}},
      {"min at T + 3 days", minimum, T + 259200, {Mode::kUpdateRequired, 0, 4}},
      {"min at T + 6 days", minimum, T + 6 * 86400, {Mode::kUpdateRequired, 0, 1}},
      // A failed install at T + 250000 keeps "ok" until T + 336400.
      {"failed at T + 250000", minimum_failed, T + 250000, {Mode::kOk, 1, 5}},
      {"failed, T + 3 days", minimum_failed, T + 259200, {Mode::kOk, 0, 4}},
      {"failed, T + 336399", minimum_failed, T + 336399, {Mode::kOk, 0, 4}},
      {"failed, T + 336400", minimum_failed, T + 336400, {Mode::kUpdateRequired, 0, 4}},
      {"failed early, T + 3 days", minimum_failed_early, T + 259200,
       {Mode::kUpdateRequired, 0, 4}},
      // A minimum that is not above the running version, or no version.
      {"min equal", minimum_not_above, T + 10 * 86400, {Mode::kOffline, std::nullopt, 0}},
      {"min equal, in time", minimum_not_above, T, {Mode::kOk, std::nullopt, 7}},
      {"min not a version", minimum_not_a_version, T, {Mode::kOk, std::nullopt, 7}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const Decision d = decide(c.state, c.now, "1.2.3");
    EXPECT_EQ(d.mode, c.expected.mode);
    EXPECT_EQ(d.grace_days_left, c.expected.grace);
    EXPECT_EQ(d.offline_days_left, c.expected.offline_days);
    EXPECT_EQ(d.message, c.expected.message);
  }
}

TEST(Decision, UpdateIsReportedWhateverTheMode) {
  State s = new_update_state(T, FreshState::kUntrusted);
  s.latest = Release{"1.3.0", "https://downloads.zenk.test/x", std::string(64, '0'), 5};
  EXPECT_EQ(decide(s, T, "1.2.3").mode, Mode::kOffline);
  EXPECT_EQ(decide(s, T, "1.2.3").update, s.latest);
  // Not newer than the running version (or the running text is no version).
  EXPECT_FALSE(decide(s, T, "1.3.0").update.has_value());
  EXPECT_FALSE(decide(s, T, "").update.has_value());
}

TEST(Decision, HugeStoredTimesDoNotWrap) {
  State s = fresh();
  s.last_ok = UINT64_MAX;
  s.min_version = "9.9.9";
  s.min_since = UINT64_MAX;
  s.install_failed_at = UINT64_MAX - 5;
  const Decision d = decide(s, T, "1.2.3");
  EXPECT_EQ(d.mode, Mode::kOk);
  EXPECT_GT(d.offline_days_left, 1'000'000u);
  // A clock mark that "now + 1 hour" cannot pass when it overflows.
  s.max_now = UINT64_MAX;
  EXPECT_EQ(decide(s, UINT64_MAX - 10, "1.2.3").mode, Mode::kOk);
}

TEST(Decision, ReplyMember) {
  Decision d;
  d.mode = Mode::kUpdateRequired;
  d.grace_days_left = 0;
  d.offline_days_left = 2;
  d.update = Release{"2.0.0", "https://downloads.zenk.test/x", "ab", 5};
  const json::String text = json::to_text(decision_value(d));
  EXPECT_EQ(std::string_view(text),
            R"({"graceDaysLeft":0,"message":"","mode":"update-required","offlineDaysLeft":2,)"
            R"("update":{"sha256":"ab","size":5,"url":"https://downloads.zenk.test/x",)"
            R"("version":"2.0.0"}})");
  const json::String plain = json::to_text(decision_value(Decision{}));
  EXPECT_EQ(std::string_view(plain),
            R"({"graceDaysLeft":null,"message":"","mode":"ok","offlineDaysLeft":0,"update":null})");
}

}  // namespace
}  // namespace zenk::update
