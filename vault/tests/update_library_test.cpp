// The update operations through the test-key build of the shared library,
// loaded at run time as the browser loads it, with announcements signed by
// the test keys. The library reads the real clock, so times here are
// relative to now; the exact time boundaries are in update_clock_test.cpp.
// The platform's device key provider works in a temporary home folder that
// this test binary shares with the library, so the test can open the states
// the library seals and seal states for it.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "common/codec/hex.h"
#include "common/crypto/sha256.h"
#include "common/device_key/dpapi_provider.h"
#include "common/device_key/dpapi_provider.h"
#include "common/platform/clock.h"
#include "common/platform/os_error.h"
#include "testing/support/vault_library.h"
#include "testing/core/watchdog.h"
#include "vault/src/update/sealed_state.h"
#include "vault/tests/update_client.h"

namespace zenk::update::testing {
namespace {

const zenk::testing::VaultLibrary& library() {
  static const zenk::testing::VaultLibrary lib(zenk::testing::library_path("testing/lib"));
  return lib;
}

std::string library_call(std::string_view request) { return library().call(request); }

using Names = std::vector<std::string>;
const Names kDecisionNames = {"graceDaysLeft", "message", "mode", "offlineDaysLeft", "update"};

class UpdateLibraryTest : public ::testing::Test {
 protected:
  // The state sealed in `text`, opened as the library would.
  State opened(std::string_view text) const {
    auto state = open_update_state(text, provider_);
    EXPECT_TRUE(state.has_value()) << text.substr(0, 80);
    return state.value_or(State{});
  }
  std::string sealed(const State& state) const {
    return seal_update_state(state, provider_).value_or("");
  }

  // A file below the temporary home with `content`, and its digest.
  std::string write_file(const std::string& name, std::string_view content) const {
    const std::string path = home_.root() + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  static std::string sha256_hex(std::string_view content) {
    return codec::hex_encode(*crypto::sha256(crypto::as_bytes(content)));
  }

  // A client whose state has accepted an announcement of 2.0.0 for `url`.
  UpdateClient announced(std::string_view url = kGoodUrl) {
    UpdateClient c(library_call);
    c.load({});
    const Reply r = c.check(Announcement(1, "2.0.0").download(url).signed_text());
    EXPECT_EQ(r.ok(), true) << r.error();
    return c;
  }

  TempHome home_;
  platform::DpapiProvider provider_;
  UpdateClient client_{library_call};
};

TEST_F(UpdateLibraryTest, KeyRingOfTheTestBuild) {
  EXPECT_EQ(library().call(R"({"op":"upd_keys"})"), R"({"placeholder":false,"test":true})");
}

TEST(UpdateProductLibrary, KeyRingOfTheProductBuildIsAPlaceholder) {
  const zenk::testing::VaultLibrary product(zenk::testing::library_path("lib"));
  EXPECT_EQ(product.call(R"({"op":"upd_keys"})"), R"({"placeholder":true,"test":false})");
}

TEST_F(UpdateLibraryTest, ReplyMembers) {
  const Reply loaded = client_.load({});
  EXPECT_EQ(loaded.names(), (Names{"decision", "state", "status"}));
  EXPECT_EQ(Reply{loaded.decision()}.names(), kDecisionNames);
  EXPECT_EQ(client_.tick().names(), (Names{"decision", "state"}));
  EXPECT_EQ(client_.check(Announcement(1, "1.2.3").signed_text()).names(),
            (Names{"decision", "ok", "state"}));
  EXPECT_EQ(client_.check("x").names(), (Names{"decision", "error", "ok", "state"}));
  EXPECT_EQ(client_.file_ok("/nonexistent").names(), (Names{"error", "ok"}));
  EXPECT_EQ(client_.install_result(json::Value::boolean(true), "").names(),
            (Names{"decision", "state"}));
  UpdateClient bad(library_call);
  bad.set_state("broken");
  EXPECT_EQ(bad.tick().names(), (Names{"decision", "state", "status"}));
}

TEST_F(UpdateLibraryTest, FreshNewAndUntrustedStates) {
  const std::uint64_t before = platform::unix_now();
  const Reply fresh = client_.load({});
  EXPECT_EQ(fresh.status(), "new");
  EXPECT_EQ(fresh.mode(), "ok");
  EXPECT_EQ(fresh.offline_days(), 7u);
  EXPECT_EQ(fresh.grace(), std::nullopt);
  EXPECT_EQ(fresh.update(), nullptr);
  const State made = opened(fresh.state());
  EXPECT_GE(made.created, before);
  EXPECT_EQ(made.last_ok, made.created);
  EXPECT_EQ(made.max_now, made.created);

  struct Case {
    json::Value copies;
    std::string status;
  };
  json::Value blanks = json::Value::array();
  for (const char* b : {"", " ", "\n\t"}) blanks.push_back(json::Value::string(b));
  json::Value non_strings = json::Value::array();
  non_strings.push_back(json::Value::number(1));
  non_strings.push_back(json::Value());
  json::Value garbage = json::Value::array();
  garbage.push_back(json::Value::string(""));
  garbage.push_back(json::Value::string("{\"d\":\"\",\"s\":{}}"));
  Case cases[] = {
      {json::Value(), "new"},
      {json::Value::string(fresh.state()), "new"},  // not an array: no copies
      {std::move(blanks), "new"},
      {std::move(non_strings), "new"},
      {std::move(garbage), "untrusted"},
  };
  for (Case& c : cases) {
    const Reply r = client_.send(client_.request("upd_load").with("copies", std::move(c.copies)).value);
    EXPECT_EQ(r.status(), c.status);
    EXPECT_EQ(r.mode(), c.status == "new" ? "ok" : "offline");
    EXPECT_EQ(r.offline_days(), c.status == "new" ? 7u : 0u);
    if (c.status == "untrusted") {
      EXPECT_EQ(opened(r.state()).last_ok, 0u);
    }
  }

  // An unreadable state in a tick is replaced, not repaired.
  std::string damaged = fresh.state();
  const std::size_t ct = damaged.find("\"ct\":\"") + 6;
  damaged[ct] = damaged[ct] == 'A' ? 'B' : 'A';
  client_.set_state(damaged);
  const Reply ticked = client_.tick();
  EXPECT_EQ(ticked.status(), "untrusted");
  EXPECT_EQ(ticked.mode(), "offline");
  EXPECT_EQ(opened(ticked.state()).last_ok, 0u);
}

TEST_F(UpdateLibraryTest, CopyChoiceThroughTheLibrary) {
  UpdateClient a = announced();  // issued 1, with an update
  UpdateClient b(library_call);
  b.load({});
  b.check(Announcement(2, "1.2.3").signed_text());  // issued 2, no update
  const Reply chosen = client_.load({"", a.state(), b.state(), "broken"});
  EXPECT_EQ(chosen.status(), "ok");
  EXPECT_EQ(chosen.update(), nullptr);
  EXPECT_EQ(opened(chosen.state()).last_issued, 2u);
  EXPECT_NE(client_.load({a.state(), "broken"}).update(), nullptr);
}

TEST_F(UpdateLibraryTest, TimesRelativeToNow) {
  // States sealed here with times around now; the library opens them.
  const std::uint64_t now = platform::unix_now();
  struct Case {
    const char* what;
    std::uint64_t last_ok;
    std::uint64_t max_now;
    std::string mode;
    std::uint64_t offline_days;
  };
  const Case kCases[] = {
      {"a day ago", now - 86400, now - 86400, "ok", 6},
      {"allowance nearly over", now - 604800 + 3600, now, "ok", 1},
      {"allowance over", now - 604800 - 60, now, "offline", 0},
      {"never checked", 0, now, "offline", 0},
      {"clock set back two hours", now - 86400, now + 7200, "clock", 6},
      {"clock set back half an hour", now - 86400, now + 1800, "ok", 6},
  };
  for (const Case& c : kCases) {
    State s = new_update_state(now - 90000, FreshState::kNew);
    s.last_ok = c.last_ok;
    s.max_now = c.max_now;
    client_.set_state(sealed(s));
    const Reply r = client_.tick();
    EXPECT_EQ(r.mode(), c.mode) << c.what;
    EXPECT_EQ(r.offline_days(), c.offline_days) << c.what;
    EXPECT_GE(opened(r.state()).max_now, now) << c.what;
  }
}

TEST_F(UpdateLibraryTest, IssuedOrderAndWhatARefusalKeeps) {
  client_.load({});
  EXPECT_EQ(client_.check(Announcement(5, "2.0.0").download().signed_text()).ok(), true);
  const State five = opened(client_.state());
  // The same "issued" again is accepted.
  const Reply same = client_.check(Announcement(5, "2.1.0").download().signed_text());
  EXPECT_EQ(same.ok(), true);
  EXPECT_EQ(member_text(*same.update(), "version"), "2.1.0");
  // A smaller one is refused and changes nothing but the clock mark.
  const State before = opened(client_.state());
  const Reply older = client_.check(Announcement(4, "3.0.0").download().signed_text());
  EXPECT_EQ(older.ok(), false);
  EXPECT_EQ(older.error(), "older than a file already accepted");
  // The refusal is a reply like any other: the mode and a new state, the
  // reasons themselves being ReleaseTest.Refusals' table.
  EXPECT_EQ(older.mode(), "ok");
  State after = opened(older.state());
  EXPECT_GE(after.max_now, before.max_now);
  after.max_now = before.max_now;
  EXPECT_EQ(after, before);
  EXPECT_EQ(five.last_issued, 5u);
}

TEST_F(UpdateLibraryTest, UpperCaseDigestAndClearedRelease) {
  client_.load({});
  const std::string upper = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789abcdef";
  const Reply r = client_.check(Announcement(1, "2.0.0").download(kGoodUrl, upper, 42).signed_text());
  ASSERT_NE(r.update(), nullptr);
  EXPECT_EQ(member_text(*r.update(), "sha256"), kGoodSha256);
  EXPECT_EQ(r.update()->find("size")->as_u64(), 42u);
  EXPECT_EQ(member_text(*r.update(), "url"), kGoodUrl);
  EXPECT_EQ(opened(client_.state()).latest->sha256, kGoodSha256);

  // The running version announced again: no update, the bad download is
  // not looked at.
  const Reply same = client_.check(
      Announcement(2, "1.2.3").download("ftp://evil.example", "xyz", 0).signed_text());
  EXPECT_EQ(same.ok(), true);
  EXPECT_EQ(same.update(), nullptr);
  EXPECT_EQ(opened(client_.state()).latest_envelope, "");
}

TEST_F(UpdateLibraryTest, BlockedStopAndTheirMessages) {
  client_.load({});
  const Reply blocked =
      client_.check(Announcement(1, "1.2.3").blocked({"1.0.0", " 1.2.3 "}, "1.2.3 is unsafe").signed_text());
  EXPECT_EQ(blocked.mode(), "blocked");
  EXPECT_EQ(blocked.message(), "1.2.3 is unsafe");
  const Reply stopped = client_.check(
      Announcement(2, "1.2.3").blocked({"1.2.3"}, "blocked").stop("s", "stopped").signed_text());
  EXPECT_EQ(stopped.mode(), "stop");
  EXPECT_EQ(stopped.message(), "stopped");
  const Reply other = client_.check(Announcement(3, "1.2.3").blocked({"1.2.4"}, "x").signed_text());
  EXPECT_EQ(other.mode(), "ok");
  EXPECT_EQ(other.message(), "");
}

TEST_F(UpdateLibraryTest, KeyRotationIsRememberedInTheState) {
  client_.load({});
  const PublicKey rotated = test_keys().rotated.public_key;
  const json::Value update = key_update(1, rotated, test_keys().backup);
  EXPECT_EQ(client_.check(Announcement(1, "1.2.3").signed_text(test_keys().rotated, "main", update))
                .ok(),
            true);
  const State state = opened(client_.state());
  ASSERT_TRUE(state.main.has_value());
  EXPECT_EQ(state.main->seq, 1u);

  // The embedded main key is refused from now on; the rotated key works
  // without the key update, and so does the backup key.
  EXPECT_EQ(client_.check(Announcement(2, "1.2.3").signed_text()).error(), "revoked key");
  EXPECT_EQ(client_.check(Announcement(2, "1.2.3").signed_text(test_keys().rotated, "main")).ok(),
            true);
  EXPECT_EQ(
      client_.check(Announcement(3, "1.2.3").signed_text(test_keys().backup, "backup")).ok(), true);
  EXPECT_EQ(opened(client_.state()).main, state.main);

  // A fresh state knows no rotation.
  UpdateClient fresh(library_call);
  fresh.load({});
  EXPECT_EQ(fresh.check(Announcement(1, "1.2.3").signed_text(test_keys().rotated, "main")).error(),
            "signature");
  EXPECT_EQ(fresh.check(Announcement(1, "1.2.3").signed_text()).ok(), true);
}

TEST_F(UpdateLibraryTest, InstallResults) {
  client_.load({});
  const std::string long_error = std::string(250, 'e') + std::string(150, 'x');
  EXPECT_EQ(long_error.size(), 400u);
  client_.install_result(json::Value::boolean(false), long_error);
  State s = opened(client_.state());
  EXPECT_EQ(s.install_error, long_error.substr(0, 300));
  EXPECT_NE(s.install_failed_at, 0u);

  // Characters, not bytes: 400 two-byte characters keep 300 of them.
  std::string wide;
  for (int i = 0; i < 400; ++i) wide += "\xC3\xA9";
  client_.install_result(json::Value::boolean(false), wide);
  EXPECT_EQ(opened(client_.state()).install_error, wide.substr(0, 600));

  // Only the JSON value true is success.
  client_.install_result(json::Value::boolean(true), "ignored");
  s = opened(client_.state());
  EXPECT_EQ(s.install_failed_at, 0u);
  EXPECT_EQ(s.install_error, "");
  for (json::Value not_true : {json::Value::string("true"), json::Value::number(1), json::Value()}) {
    client_.install_result(std::move(not_true), "why");
    s = opened(client_.state());
    EXPECT_NE(s.install_failed_at, 0u);
    EXPECT_EQ(s.install_error, "why");
    client_.install_result(json::Value::boolean(true), "");
  }
  // A request without "ok" or "error" records a failure without text.
  client_.send(client_.request("upd_install_result").with_state(client_.state()).value);
  s = opened(client_.state());
  EXPECT_NE(s.install_failed_at, 0u);
  EXPECT_EQ(s.install_error, "");
}

TEST_F(UpdateLibraryTest, FileOkAgainstRealFiles) {
  const std::string content = "installer bytes";
  const std::string path = write_file("installer.exe", content);
  UpdateClient c(library_call);
  c.load({});
  // The digest announced in upper case.
  std::string digest = sha256_hex(content);
  for (char& ch : digest) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  const std::string envelope =
      Announcement(1, "2.0.0").download(kGoodUrl, digest, content.size()).signed_text();
  ASSERT_EQ(c.check(envelope).ok(), true);

  const Reply good = c.file_ok(path);
  EXPECT_EQ(good.ok(), true);
  EXPECT_EQ(member_text(good.value, "envelope"), envelope);
  EXPECT_EQ(member_text(good.value, "version"), "2.0.0");

  struct Case {
    std::string path;
    std::string error;
  };
  const Case kCases[] = {
      // Same size, other bytes.
      {write_file("same-size.exe", "installer bytez"), "file: sha256"},
      // Another size, whatever the digest.
      {write_file("short.exe", "installer byte"), "file: size 14 != 15"},
      {write_file("empty.exe", ""), "file: size 0 != 15"},
      // Longer: its whole length, though only one byte past 15 is read.
      {write_file("long.exe", std::string(100000, 'x')), "file: size 100000 != 15"},
      // ENOENT, ERROR_FILE_NOT_FOUND on Windows: both 2.
      {home_.root() + "/missing.exe", "file: " + platform::os_error_text(2)},
  };
  for (const Case& k : kCases) {
    const Reply r = c.file_ok(k.path);
    EXPECT_EQ(r.ok(), false) << k.path;
    EXPECT_EQ(r.error(), k.error) << k.path;
  }

#if !defined(_WIN32)
  // Paths that name no regular file are refused without reading; the
  // watchdog fails the run should a read wait for ever.
  const std::string fifo = home_.root() + "/fifo.exe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string zero_link = home_.root() + "/zero.exe";
  std::filesystem::create_symlink("/dev/zero", zero_link);
  for (const std::string& hostile : {fifo, zero_link, std::string("/dev/zero")}) {
    const zenk::testing::Watchdog watchdog("upd_file_ok of " + hostile, std::chrono::seconds(20));
    const Reply r = c.file_ok(hostile);
    EXPECT_EQ(r.ok(), false) << hostile;
    EXPECT_EQ(r.error(), "file: not a regular file") << hostile;
  }
#endif

  // No release stored, and a state that does not open.
  UpdateClient none(library_call);
  none.load({});
  EXPECT_EQ(none.file_ok(path).error(), "no update");
  none.set_state(c.state().substr(1));
  EXPECT_EQ(none.file_ok(path).error(), "state");
  none.set_state("");
  EXPECT_EQ(none.file_ok(path).error(), "state");
}

TEST_F(UpdateLibraryTest, SealingFailureGivesAnEmptyStateWithTheDecision) {
#if defined(_WIN32)
  GTEST_SKIP() << "the POSIX device key provider fails below a file; DPAPI cannot be made to "
                  "fail from a test";
#endif
  const std::string stored = announced().state();
  // The device key provider cannot make its master key below a file.
  write_file("not-a-folder", "x");
  home_.enter("not-a-folder/data");
  const Reply loaded = client_.load({});
  EXPECT_EQ(loaded.value.find("state")->as_string(), "");
  EXPECT_EQ(loaded.status(), "new");
  EXPECT_EQ(loaded.mode(), "ok");
  EXPECT_EQ(loaded.offline_days(), 7u);
  // Nor can it open what was sealed before: replaced, never repaired.
  client_.set_state(stored);
  const Reply ticked = client_.tick();
  EXPECT_EQ(ticked.value.find("state")->as_string(), "");
  EXPECT_EQ(ticked.status(), "untrusted");
  EXPECT_EQ(ticked.mode(), "offline");
  // With the folder back, the stored copy opens again.
  home_.enter("data");
  EXPECT_NE(client_.tick().update(), nullptr);
}

}  // namespace
}  // namespace zenk::update::testing
