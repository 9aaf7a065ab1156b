// Applying release announcements signed with the test keys.
#include "vault/src/update/release.h"

#include <string>

#include <gtest/gtest.h>

#include "testing/support/announcement.h"
#include "vault/src/update/decision.h"

namespace zenk::update {
namespace {

using testing::Announcement;
using testing::kGoodSha256;
using testing::kGoodUrl;
using testing::test_keys;

constexpr std::uint64_t kNow = 1'700'000'000;
constexpr char kRunning[] = "1.2.3";

class ReleaseTest : public ::testing::Test {
 protected:
  std::expected<State, UpdateError> apply(const State& state, std::string_view envelope,
                                          std::uint64_t now = kNow,
                                          std::string_view version = kRunning) const {
    return apply_release(state, envelope, keys_, now, version, download_hosts());
  }
  State accepted(const State& state, std::string_view envelope, std::uint64_t now = kNow,
                 std::string_view version = kRunning) const {
    auto next = apply(state, envelope, now, version);
    EXPECT_TRUE(next.has_value()) << (next ? "" : next.error().display_text());
    return next.value_or(State{});
  }

  OwnerKeys keys_ = owner_keys();
  State start_ = [] {
    State s = new_update_state(kNow - 1000, FreshState::kNew);
    s.last_issued = 10;
    s.max_now = kNow + 50000;  // a clock mark ahead of now
    return s;
  }();
};

TEST_F(ReleaseTest, Refusals) {
  const auto payload_text = [](std::string_view payload) {
    return testing::text(testing::envelope(test_keys().main, "main", payload));
  };
  struct Case {
    std::string envelope;
    std::string error;
  };
  const Case kCases[] = {
      {"not json", "format: not JSON"},
      {"", "format: not JSON"},
      {"[1]", "format: not a signed Zenk file"},
      {Announcement(10, "2.0.0").download().signed_text(test_keys().other, "main"), "signature"},
      // Signer names are exact.
      {Announcement(10, "2.0.0").download().signed_text(test_keys().main, "Main"), "signature"},
      {payload_text("not json"), "format: payload JSON"},
      {payload_text(R"({"kind":"files","issued":10,"version":"2.0.0"})"), "wrong kind"},
      {payload_text(R"({"issued":10,"version":"2.0.0"})"), "wrong kind"},
      {payload_text(R"(["release"])"), "wrong kind"},
      {payload_text(R"({"kind":"release","version":"2.0.0"})"), "format: issued"},
      {payload_text(R"({"kind":"release","issued":-1,"version":"2.0.0"})"), "format: issued"},
      {payload_text(R"({"kind":"release","issued":10.5,"version":"2.0.0"})"), "format: issued"},
      {payload_text(R"({"kind":"release","issued":"10","version":"2.0.0"})"), "format: issued"},
      {Announcement(9, "2.0.0").download().signed_text(), "older than a file already accepted"},
      {Announcement(0, "1.0.0").signed_text(), "older than a file already accepted"},
      {payload_text(R"({"kind":"release","issued":10})"), "version"},
      {Announcement(10, "2.0").download().signed_text(), "version"},
      {payload_text(R"({"kind":"release","issued":10,"version":2})"), "version"},
      {payload_text(R"({"kind":"release","issued":10,"version":"v2"})"), "version"},
      // The download of a newer release must be usable.
      {Announcement(10, "2.0.0").signed_text(), "format: release download"},
      {Announcement(10, "2.0.0").download("https://evil.example/a.exe").signed_text(),
       "format: release download"},
      {Announcement(10, "2.0.0").download("https://downloads.zenk.test:8443/a").signed_text(),
       "format: release download"},
      {Announcement(10, "2.0.0").download("https://u@downloads.zenk.test/a").signed_text(),
       "format: release download"},
      {Announcement(10, "2.0.0").download("http://downloads.zenk.test/a").signed_text(),
       "format: release download"},
      // The text before the path names an allowed host; the browser would
      // contact another.
      {Announcement(10, "2.0.0")
           .download("https://evil.example\\.downloads.zenk.test/zenk.exe")
           .signed_text(),
       "format: release download"},
      {Announcement(10, "2.0.0").download(kGoodUrl, kGoodSha256, 0).signed_text(),
       "format: release download"},
      {Announcement(10, "2.0.0").download(kGoodUrl, std::string(63, 'a')).signed_text(),
       "format: release download"},
      {Announcement(10, "2.0.0").download(kGoodUrl, std::string(65, 'a')).signed_text(),
       "format: release download"},
      {Announcement(10, "2.0.0").download(kGoodUrl, std::string(63, 'a') + "g").signed_text(),
       "format: release download"},
      {Announcement(10, "2.0.0").download().set("size", json::Value::string("5")).signed_text(),
       "format: release download"},
  };
  for (const Case& c : kCases) {
    auto next = apply(start_, c.envelope);
    ASSERT_FALSE(next.has_value()) << c.envelope;
    EXPECT_EQ(next.error().display_text(), c.error) << c.envelope;
  }
  // The hosts of the test build and loopback http (it holds a test key).
  for (const char* url :
       {"https://downloads.zenk.test/a.exe", "https://mirror.downloads.zenk.test/a.exe",
        "https://objects.code-host.test/a", "http://127.0.0.1:8000/a.exe",
        "http://localhost:8000/a.exe"}) {
    EXPECT_TRUE(apply(start_, Announcement(10, "2.0.0").download(url).signed_text())) << url;
  }
}

TEST_F(ReleaseTest, AcceptedAnnouncementSetsTheMarks) {
  const State next = accepted(start_, Announcement(10, "1.2.3").signed_text());
  // Equal "issued" is accepted; the clock mark is set to now even though
  // it was ahead.
  EXPECT_EQ(next.last_ok, kNow);
  EXPECT_EQ(next.last_issued, 10u);
  EXPECT_EQ(next.max_now, kNow);
  EXPECT_EQ(next.created, start_.created);
  EXPECT_FALSE(next.main.has_value());
  const State later = accepted(next, Announcement(11, "1.2.3").signed_text(), kNow + 5);
  EXPECT_EQ(later.last_issued, 11u);
  EXPECT_EQ(later.last_ok, kNow + 5);
}

TEST_F(ReleaseTest, NewerReleaseIsStored) {
  const std::string envelope =
      "  " + Announcement(10, "2.0.0").download(kGoodUrl, std::string(64, 'A'), 77).signed_text() +
      "\n";
  const State next = accepted(start_, envelope);
  ASSERT_TRUE(next.latest.has_value());
  EXPECT_EQ(next.latest->version, "2.0.0");
  EXPECT_EQ(next.latest->url, kGoodUrl);
  EXPECT_EQ(next.latest->sha256, std::string(64, 'a'));  // lower-cased
  EXPECT_EQ(next.latest->size, 77u);
  EXPECT_EQ(next.latest_envelope, envelope);  // exactly as received

  // An announcement of the running or an older version clears it, and its
  // download members are not looked at.
  for (const char* version : {"1.2.3", "1.0.0"}) {
    const State cleared = accepted(
        next, Announcement(11, version).download("http://evil.example", "x", 0).signed_text());
    EXPECT_FALSE(cleared.latest.has_value()) << version;
    EXPECT_EQ(cleared.latest_envelope, "") << version;
  }
}

TEST_F(ReleaseTest, LoopbackDownloadsOnlyWithATestKey) {
  const std::string envelope =
      Announcement(10, "2.0.0").download("http://127.0.0.1:8123/a.exe").signed_text();
  EXPECT_TRUE(apply(start_, envelope).has_value());
  keys_.test.reset();
  auto refused = apply(start_, envelope);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().display_text(), "format: release download");
}

TEST_F(ReleaseTest, StopAndBlockedList) {
  struct Case {
    std::string envelope;
    std::optional<Stop> stop;
    bool blocked;
    std::string block_message;
  };
  const auto with = [](std::string_view name, json::Value v) {
    return Announcement(10, "1.2.3").set(name, std::move(v)).signed_text();
  };
  json::Value odd_stop = json::Value::object();
  odd_stop.set("id", json::Value::number(5));
  const Case kCases[] = {
      {Announcement(10, "1.2.3").stop("s1", "stop now").signed_text(), Stop{"s1", "stop now"},
       false, ""},
      {with("stop", std::move(odd_stop)), Stop{"", ""}, false, ""},
      {with("stop", json::Value::string("stop")), std::nullopt, false, ""},
      {with("stop", json::Value()), std::nullopt, false, ""},
      {Announcement(10, "1.2.3").blocked({" 1.2.3 "}, "do not use").signed_text(), std::nullopt,
       true, "do not use"},
      {Announcement(10, "1.2.3").blocked({"1.2.4", "1.2.30"}, "m").signed_text(), std::nullopt,
       false, "m"},
      {with("blocked", json::Value::string("1.2.3")), std::nullopt, false, ""},
  };
  State stopped = start_;
  stopped.stop = Stop{"old", "old"};
  stopped.blocked = true;
  stopped.block_message = "old";
  for (const Case& c : kCases) {
    const State next = accepted(stopped, c.envelope);
    EXPECT_EQ(next.stop, c.stop) << c.envelope;
    EXPECT_EQ(next.blocked, c.blocked) << c.envelope;
    EXPECT_EQ(next.block_message, c.block_message) << c.envelope;
  }
  // The running version is trimmed as well.
  EXPECT_TRUE(accepted(start_, Announcement(10, "1.2.3").blocked({"1.2.3"}, "").signed_text(),
                       kNow, "\t1.2.3 ")
                  .blocked);
}

TEST_F(ReleaseTest, MinimumVersionSince) {
  const std::string min_130 = Announcement(10, "1.2.3").min_version("1.3.0").signed_text();
  const std::string min_140 = Announcement(11, "1.2.3").min_version("1.4.0").signed_text();
  const std::string min_none = Announcement(12, "1.2.3").signed_text();
  const std::string min_120 = Announcement(13, "1.2.3").min_version("1.2.0").signed_text();

  const State first = accepted(start_, min_130, kNow);
  EXPECT_EQ(first.min_version, "1.3.0");
  EXPECT_EQ(first.min_since, kNow);
  // Re-announced, the same or higher: the first time stays.
  EXPECT_EQ(accepted(first, min_130, kNow + 100).min_since, kNow);
  const State higher = accepted(first, min_140, kNow + 200);
  EXPECT_EQ(higher.min_since, kNow);
  EXPECT_EQ(higher.min_version, "1.4.0");
  // Without "minVersion", or one not above the running version: reset.
  const State none = accepted(higher, min_none, kNow + 300);
  EXPECT_EQ(none.min_since, 0u);
  EXPECT_EQ(none.min_version, "");
  const State lower = accepted(higher, min_120, kNow + 300);
  EXPECT_EQ(lower.min_since, 0u);
  EXPECT_EQ(lower.min_version, "1.2.0");
  // After a reset the clock starts again.
  EXPECT_EQ(accepted(none, Announcement(12, "1.2.3").min_version("1.3.0").signed_text(),
                     kNow + 400)
                .min_since,
            kNow + 400);
  // An old minimum that the running version has reached starts anew too.
  EXPECT_EQ(accepted(first, min_140, kNow + 500, "1.3.0").min_since, kNow + 500);
}

// A stored minimum above the running version whose grace never started
// (min_since 0) would be enforced at once, as if the grace had run out in
// 1970. The next announcement of a minimum starts it; the clock is fixed, so
// the grace days are counted from that announcement.
TEST_F(ReleaseTest, AnAnnouncementStartsAGraceThatNeverStarted) {
  State never_started = start_;
  never_started.last_ok = kNow - 100;
  never_started.max_now = kNow - 100;
  never_started.min_version = "1.3.0";
  never_started.min_since = 0;
  ASSERT_EQ(decide(never_started, kNow - 50, kRunning).mode, Mode::kUpdateRequired);

  for (const char* minimum : {"1.3.0", "1.4.0"}) {
    SCOPED_TRACE(minimum);
    const State next =
        accepted(never_started, Announcement(10, "1.2.3").min_version(minimum).signed_text());
    EXPECT_EQ(next.min_since, kNow);
    const struct {
      std::uint64_t now;
      Mode mode;
      std::uint64_t grace_days_left;
    } kDays[] = {
        {kNow, Mode::kOk, 3},
        {kNow + 1, Mode::kOk, 3},
        {kNow + kDay, Mode::kOk, 2},
        {kNow + 2 * kDay + 1, Mode::kOk, 1},
        {kNow + kMinVersionGrace - 1, Mode::kOk, 1},
        {kNow + kMinVersionGrace, Mode::kUpdateRequired, 0},
    };
    for (const auto& d : kDays) {
      const Decision decision = decide(next, d.now, kRunning);
      EXPECT_EQ(decision.mode, d.mode) << d.now - kNow;
      EXPECT_EQ(decision.grace_days_left, d.grace_days_left) << d.now - kNow;
    }
  }
}

TEST_F(ReleaseTest, KeyRotationIsRememberedAndTheEmbeddedKeyRefusedAfterIt) {
  const PublicKey rotated = test_keys().rotated.public_key;
  const json::Value update = testing::key_update(3, rotated, test_keys().backup);
  const State rotated_state = accepted(
      start_, Announcement(10, "1.2.3").signed_text(test_keys().rotated, "main", update));
  ASSERT_TRUE(rotated_state.main.has_value());
  EXPECT_EQ(rotated_state.main->seq, 3u);
  EXPECT_EQ(rotated_state.main->key, std::vector<std::uint8_t>(rotated.begin(), rotated.end()));

  // Without the key update now: the rotated key is remembered, the embedded
  // main key refused, the backup key still works.
  EXPECT_TRUE(apply(rotated_state, Announcement(11, "1.2.3").signed_text(test_keys().rotated,
                                                                          "main"))
                  .has_value());
  auto revoked = apply(rotated_state, Announcement(11, "1.2.3").signed_text());
  ASSERT_FALSE(revoked.has_value());
  EXPECT_EQ(revoked.error().display_text(), "revoked key");
  EXPECT_TRUE(
      apply(rotated_state, Announcement(11, "1.2.3").signed_text(test_keys().backup, "backup"))
          .has_value());
  // An announcement accepted without a rotation keeps the remembered one.
  EXPECT_EQ(accepted(rotated_state,
                     Announcement(11, "1.2.3").signed_text(test_keys().backup, "backup"))
                .main,
            rotated_state.main);
  // Without a remembered rotation the rotated key alone is unknown.
  auto unknown = apply(start_, Announcement(10, "1.2.3").signed_text(test_keys().rotated, "main"));
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().display_text(), "signature");
}

}  // namespace
}  // namespace zenk::update
