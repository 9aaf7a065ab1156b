// The update operations over time, through the static call frame (the body
// of zv_call) with the test key ring and a test clock that the test moves;
// the platform's device key provider works in a temporary home folder.
#include <atomic>
#include <string>

#include <gtest/gtest.h>

#include "common/device_key/dpapi_provider.h"
#include "common/platform/clock.h"
#include "testing/core/call_text.h"
#include "vault/src/update/sealed_state.h"
#include "vault/tests/update_client.h"

namespace zenk::update::testing {
namespace {

std::atomic<std::uint64_t> g_now{0};
std::uint64_t test_clock() noexcept { return g_now.load(); }

std::string core_call(std::string_view request) { return zenk::testing::call_text(request); }

constexpr std::uint64_t T = 1'700'000'000;
constexpr std::uint64_t kWeek = 604800;

class UpdateClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    at(T);
    platform::set_clock_for_testing(&test_clock);
  }
  void TearDown() override { platform::set_clock_for_testing(nullptr); }

  static void at(std::uint64_t now) { g_now = now; }

  // A state made by a first start at `now`.
  void start(std::uint64_t now) {
    at(now);
    const Reply r = client_.load({});
    ASSERT_EQ(r.status(), "new");
  }

  TempHome home_;
  UpdateClient client_{core_call};
};

// Mode and day counts of one reply.
struct Seen {
  std::string mode;
  std::optional<std::uint64_t> grace;
  std::optional<std::uint64_t> offline_days;
  friend bool operator==(const Seen&, const Seen&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Seen& s) {
    out << s.mode << " grace ";
    if (s.grace) {
      out << *s.grace;
    } else {
      out << "null";
    }
    return out << " offline " << s.offline_days.value_or(99999);
  }
};

Seen seen(const Reply& r) { return {r.mode(), r.grace(), r.offline_days()}; }

TEST_F(UpdateClockTest, OfflineAllowanceOfANewState) {
  start(T);
  struct Step {
    std::uint64_t now;
    Seen expected;
  };
  const Step kSteps[] = {
      {T, {"ok", std::nullopt, 7}},
      {T + 1, {"ok", std::nullopt, 7}},
      {T + 86401, {"ok", std::nullopt, 6}},
      {T + kWeek - 1, {"ok", std::nullopt, 1}},
      {T + kWeek, {"offline", std::nullopt, 0}},
      {T + kWeek + 1, {"offline", std::nullopt, 0}},
  };
  const std::string first = client_.state();
  for (const Step& s : kSteps) {
    at(s.now);
    client_.set_state(first);
    EXPECT_EQ(seen(client_.tick()), s.expected) << "at T + " << s.now - T;
  }
  // An announcement accepted while offline starts the allowance again.
  EXPECT_EQ(client_.check(Announcement(1, "1.2.3").signed_text()).ok(), true);
  EXPECT_EQ(seen(client_.tick()), (Seen{"ok", std::nullopt, 7}));
}

TEST_F(UpdateClockTest, UntrustedStateIsOfflineUntilAnAnnouncementIsAccepted) {
  at(T);
  const Reply loaded = client_.load({"not a sealed state"});
  EXPECT_EQ(loaded.status(), "untrusted");
  EXPECT_EQ(seen(loaded), (Seen{"offline", std::nullopt, 0}));
  at(T + 10);
  EXPECT_EQ(seen(client_.tick()), (Seen{"offline", std::nullopt, 0}));
  // A refused announcement changes nothing of that.
  EXPECT_EQ(client_.check("{}").error(), "format: not a signed Zenk file");
  EXPECT_EQ(client_.tick().mode(), "offline");
  at(T + 20);
  EXPECT_EQ(seen(client_.check(Announcement(1, "1.2.3").signed_text())),
            (Seen{"ok", std::nullopt, 7}));
}

TEST_F(UpdateClockTest, ClockMarkBoundary) {
  start(5000);
  at(10000);
  client_.tick();  // the clock mark is now 10000
  const std::string marked = client_.state();
  struct Step {
    std::uint64_t now;
    std::string mode;
  };
  const Step kSteps[] = {{6399, "clock"}, {6400, "ok"}, {9000, "ok"}, {0, "clock"}};
  for (const Step& s : kSteps) {
    at(s.now);
    client_.set_state(marked);
    EXPECT_EQ(client_.tick().mode(), s.mode) << "at " << s.now;
    // A tick never lowers the mark.
    EXPECT_EQ(client_.tick().mode(), s.mode) << "again at " << s.now;
  }
  // An announcement accepted at 6399 sets the mark to 6399.
  at(6399);
  client_.set_state(marked);
  const Reply accepted = client_.check(Announcement(1, "1.2.3").signed_text());
  EXPECT_EQ(accepted.ok(), true);
  EXPECT_EQ(accepted.mode(), "ok");
  EXPECT_EQ(client_.tick().mode(), "ok");
}

TEST_F(UpdateClockTest, WhichOperationsRaiseTheClockMark) {
  // Loading a stored copy raises it.
  start(T);
  const std::string first = client_.state();
  at(T + 50000);
  EXPECT_EQ(client_.load({first}).status(), "ok");
  at(T + 50000 - 3601);
  EXPECT_EQ(client_.tick().mode(), "clock");

  // A refused announcement raises it.
  client_.set_state(first);
  at(T + 60000);
  EXPECT_EQ(client_.check(Announcement(5, "1.2.3").signed_text(test_keys().other, "main")).error(),
            "signature");
  at(T + 60000 - 3601);
  EXPECT_EQ(client_.tick().mode(), "clock");

  // An install result does not.
  client_.set_state(first);
  at(T + 70000);
  client_.install_result(json::Value::boolean(false), "failed");
  at(T + 70000 - 3601);
  EXPECT_EQ(client_.tick().mode(), "ok");
}

TEST_F(UpdateClockTest, PrecedenceOfTheModes) {
  start(T);
  const Reply stopped = client_.check(Announcement(1, "1.2.3")
                                          .stop("s-7", "please stop")
                                          .blocked({"1.2.3"}, "blocked")
                                          .min_version("1.3.0")
                                          .signed_text());
  EXPECT_EQ(stopped.mode(), "stop");
  EXPECT_EQ(stopped.message(), "please stop");
  // The grace days are reported only by the minimum-version rule itself.
  EXPECT_EQ(stopped.grace(), std::nullopt);
  const std::string stop_state = client_.state();
  at(T + kWeek);
  EXPECT_EQ(client_.tick().mode(), "offline");
  client_.set_state(stop_state);
  at(T - 3601);
  EXPECT_EQ(client_.tick().mode(), "clock");

  at(T + 10);
  const Reply blocked = client_.check(
      Announcement(2, "1.2.3").blocked({"1.2.3"}, "blocked").min_version("1.3.0").signed_text());
  EXPECT_EQ(blocked.mode(), "blocked");
  EXPECT_EQ(blocked.message(), "blocked");
  at(T + 10 + kWeek);
  EXPECT_EQ(client_.tick().mode(), "offline");
}

TEST_F(UpdateClockTest, MinimumVersionGraceAndTheFailedInstallExtension) {
  start(T - 100);
  at(T);
  EXPECT_EQ(seen(client_.check(Announcement(1, "1.2.3").min_version("1.3.0").signed_text())),
            (Seen{"ok", 3, 7}));
  const std::string accepted = client_.state();
  struct Step {
    std::uint64_t after;
    Seen expected;
  };
  const Step kSteps[] = {
      {1, {"ok", 3, 7}},
      {86400, {"ok", 2, 6}},
      {172800, {"ok", 1, 5}},
      {259199, {"ok", 1, 5}},
      {259200, {"update-required", 0, 4}},
  };
  for (const Step& s : kSteps) {
    at(T + s.after);
    client_.set_state(accepted);
    EXPECT_EQ(seen(client_.tick()), s.expected) << "at T + " << s.after;
  }

  // A failed install at T + 250000 keeps "ok" until T + 336400.
  client_.set_state(accepted);
  at(T + 250000);
  EXPECT_EQ(seen(client_.install_result(json::Value::boolean(false), "installer exit code 2")),
            (Seen{"ok", 1, 5}));
  const std::string failed = client_.state();
  const Step kExtended[] = {
      {259200, {"ok", 0, 4}},
      {336399, {"ok", 0, 4}},
      {336400, {"update-required", 0, 4}},
  };
  for (const Step& s : kExtended) {
    at(T + s.after);
    client_.set_state(failed);
    EXPECT_EQ(seen(client_.tick()), s.expected) << "at T + " << s.after;
  }
  // A later successful install clears the failure: required again.
  client_.set_state(failed);
  at(T + 300000);
  EXPECT_EQ(client_.install_result(json::Value::boolean(true), "").mode(), "update-required");
}

TEST_F(UpdateClockTest, ReannouncedMinimumVersionKeepsItsStart) {
  start(T - 100);
  at(T);
  client_.check(Announcement(1, "1.2.3").min_version("1.3.0").signed_text());
  at(T + 200000);
  // The same minimum, and then a higher one: the grace still counts from T.
  EXPECT_EQ(seen(client_.check(Announcement(2, "1.2.3").min_version("1.3.0").signed_text())),
            (Seen{"ok", 1, 7}));
  at(T + 250000);
  EXPECT_EQ(client_.check(Announcement(3, "1.2.3").min_version("1.4.0").signed_text()).grace(), 1u);
  at(T + 259200);
  EXPECT_EQ(client_.tick().mode(), "update-required");
  // An announcement without a minimum ends it; a new one starts afresh.
  EXPECT_EQ(seen(client_.check(Announcement(4, "1.2.3").signed_text())),
            (Seen{"ok", std::nullopt, 7}));
  at(T + 260000);
  EXPECT_EQ(client_.check(Announcement(5, "1.2.3").min_version("1.3.0").signed_text()).grace(), 3u);
  // The browser on the minimum version: no grace, no requirement.
  client_.set_version("1.4.0");
  at(T + 600000);
  EXPECT_EQ(seen(client_.tick()), (Seen{"ok", std::nullopt, 4}));
}

// A stored minimum above the running version whose grace never started
// (min_since 0, as an older state may hold) is enforced at once; the next
// announcement of a minimum starts the grace, counted from then.
TEST_F(UpdateClockTest, AnnouncementStartsAGraceThatNeverStarted) {
  start(T - 100);
  const platform::DpapiProvider provider;
  std::optional<State> state = open_update_state(client_.state(), provider);
  ASSERT_TRUE(state.has_value());
  state->min_version = "1.3.0";
  state->min_since = 0;
  auto never_started = seal_update_state(*state, provider);
  ASSERT_TRUE(never_started.has_value());
  client_.set_state(*never_started);
  at(T - 50);
  EXPECT_EQ(seen(client_.tick()), (Seen{"update-required", 0, 7}));

  at(T);
  EXPECT_EQ(seen(client_.check(Announcement(1, "1.2.3").min_version("1.3.0").signed_text())),
            (Seen{"ok", 3, 7}));
  at(T + 172800);
  EXPECT_EQ(seen(client_.tick()), (Seen{"ok", 1, 5}));
  at(T + 259200);
  EXPECT_EQ(seen(client_.tick()), (Seen{"update-required", 0, 4}));
}

TEST_F(UpdateClockTest, RefusedAnnouncementKeepsTheStateExceptTheClockMark) {
  start(T);
  client_.check(Announcement(5, "2.0.0").download().signed_text());
  const std::string with_update = client_.state();
  at(T + 1000);
  const Reply older = client_.check(Announcement(4, "3.0.0").download().signed_text());
  EXPECT_EQ(older.ok(), false);
  EXPECT_EQ(older.error(), "older than a file already accepted");
  ASSERT_NE(older.update(), nullptr);
  EXPECT_EQ(member_text(*older.update(), "version"), "2.0.0");
  EXPECT_NE(older.state(), with_update);  // sealed anew
  // last_ok did not move: the allowance still ends at T + 7 days.
  at(T + kWeek);
  EXPECT_EQ(client_.tick().mode(), "offline");
}

}  // namespace
}  // namespace zenk::update::testing
