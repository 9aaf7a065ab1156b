// Whole vault sessions through the shared library, loaded at run time as the
// browser loads it, with the platform's own device key provider in a
// temporary home folder and the real clock. The codes are computed here from
// the secret in the enrolment URI, as an authenticator app would.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/platform/clock.h"
#include "testing/support/vault_calls.h"
#include "testing/support/vault_library.h"

namespace zenk::testing {
namespace {

constexpr char kPassword[] = "correct horse battery staple";
constexpr std::uint64_t kPeriod = 30;
// The library reads the clock a moment after a code is computed here; a code
// of step T - 1 is not picked this close to the end of step T.
constexpr std::uint64_t kBoundaryMargin = 3;

// LiveCodes picks codes for the real clock. The window accepts the steps
// T - 1, T and T + 1, and the replay guard only steps above the last accepted
// one, so fresh() returns the lowest step that both allow, and waits for the
// clock when none is left in the window.
class LiveCodes {
 public:
  explicit LiveCodes(Authenticator authenticator) : authenticator_(std::move(authenticator)) {}

  struct Code {
    std::uint64_t step = 0;
    std::string text;
  };

  // A code the library accepts now. Nothing is marked: a failed attempt does
  // not use up its step.
  Code fresh() const {
    while (true) {
      const std::uint64_t now = platform::unix_now();
      const std::uint64_t t = now / kPeriod;
      if (now % kPeriod >= kPeriod - kBoundaryMargin) {
        sleep_until((t + 1) * kPeriod);
        continue;
      }
      const std::uint64_t lowest = t - 1;
      const std::uint64_t step = last_ ? std::max(*last_ + 1, lowest) : lowest;
      if (step <= t + 1) return {step, authenticator_.code(step)};
      sleep_until((step - 1) * kPeriod);
    }
  }

  // Marks `code`'s step as the file's "last_step".
  void accepted(const Code& code) { last_ = code.step; }

  std::string wrong(const Code& code) const { return authenticator_.wrong_code(code.step); }

 private:
  static void sleep_until(std::uint64_t unix_seconds) {
    const std::uint64_t now = platform::unix_now();
    if (unix_seconds > now) std::this_thread::sleep_for(std::chrono::seconds(unix_seconds - now));
    // Past the boundary by a little, whatever the sub-second phase was.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }

  Authenticator authenticator_;
  std::optional<std::uint64_t> last_;
};

class VaultSessionTest : public TempHomeSuite {
 protected:

  void SetUp() override { lock(); }

  static const VaultLibrary& vault() {
    static const VaultLibrary library;
    return library;
  }

  static json::Value call(const Request& request) { return parse_json(vault().call(request.str())); }

  static std::string status() { return vault().call(R"({"op":"status"})"); }
  static void lock() { ASSERT_EQ(vault().call(R"({"op":"lock"})"), R"({"ok":true})"); }

  static std::string status_text(bool pending, bool unlocked) {
    return std::string(R"({"device":"dpapi","pending":)") + (pending ? "true" : "false") +
           R"(,"unlocked":)" + (unlocked ? "true" : "false") + "}";
  }

  struct Enrolled {
    std::string file;
    std::vector<std::string> codes;
    LiveCodes live;
  };

  // enroll_begin and enroll_confirm with a fresh code.
  static Enrolled enrol(std::string_view account) {
    const json::Value offer = call(Request("enroll_begin").text("password", kPassword).text("account", account));
    EXPECT_EQ(member_names(offer), (std::vector<std::string>{"qr", "uri"}));
    LiveCodes live(Authenticator::from_uri(member_text(offer, "uri")));
    EXPECT_EQ(status(), status_text(true, false));

    const LiveCodes::Code code = live.fresh();
    const json::Value confirmed = call(Request("enroll_confirm").text("code", code.text));
    EXPECT_EQ(member_names(confirmed), (std::vector<std::string>{"codes", "file"}));
    live.accepted(code);
    Enrolled enrolled{member_text(confirmed, "file"), {}, std::move(live)};
    if (const json::Value* codes = confirmed.find("codes"); codes != nullptr && codes->is_array()) {
      for (const json::Value& c : codes->as_array()) {
        enrolled.codes.emplace_back(c.as_string().data(), c.as_string().size());
      }
    }
    EXPECT_EQ(enrolled.codes.size(), 10u);
    EXPECT_EQ(file_state(enrolled.file), (FileState{code.step, 0, 0}));
    EXPECT_EQ(status(), status_text(false, true));
    return enrolled;
  }

  // The records every session seals: several contexts, an empty one, text
  // with line breaks, quotation marks and non-ASCII characters.
  struct Record {
    std::string context;
    std::string text;
  };
  static std::vector<Record> records() {
    return {{"login", "alice:hunter2"},
            {"note", "two\nlines with \"quotes\" and \xC3\xBC\xE2\x82\xAC"},
            {"", ""},
            {"card \xF0\x9F\x92\xB3", std::string(1024, 'k')}};
  }

  static std::vector<std::string> seal_all() {
    std::vector<std::string> blobs;
    for (const Record& r : records()) {
      const json::Value sealed = call(Request("seal").text("ctx", r.context).text("text", r.text));
      const std::string blob = member_text(sealed, "blob");
      EXPECT_TRUE(blob.starts_with("ZNK3:")) << text_of(sealed);
      blobs.push_back(blob);
    }
    return blobs;
  }

  // Every blob opens to its record; "ctx" shows its context, locked or not.
  static void expect_open(const std::vector<std::string>& blobs) {
    const std::vector<Record> expected = records();
    ASSERT_EQ(blobs.size(), expected.size());
    for (std::size_t i = 0; i < blobs.size(); ++i) {
      const json::Value opened = call(Request("open").text("blob", blobs[i]));
      EXPECT_EQ(member_names(opened), (std::vector<std::string>{"ctx", "text"}));
      EXPECT_EQ(member_text(opened, "ctx"), expected[i].context);
      EXPECT_EQ(member_text(opened, "text"), expected[i].text);
    }
  }

  static void expect_locked(const std::vector<std::string>& blobs) {
    EXPECT_EQ(status(), status_text(false, false));
    const std::vector<Record> expected = records();
    for (std::size_t i = 0; i < blobs.size(); ++i) {
      EXPECT_EQ(vault().call(Request("open").text("blob", blobs[i]).str()), R"({"error":"locked"})");
      const json::Value ctx = call(Request("ctx").text("blob", blobs[i]));
      EXPECT_EQ(member_names(ctx), std::vector<std::string>{"ctx"});
      EXPECT_EQ(member_text(ctx, "ctx"), expected[i].context);
    }
    EXPECT_EQ(vault().call(R"({"op":"seal","ctx":"a","text":"b"})"), R"({"error":"locked"})");
  }

  // One "unlock" or "reauth"; returns the reply and replaces `file` with the
  // file text it carries.
  static json::Value attempt(std::string_view op, std::string& file, std::string_view password,
                             std::string_view code) {
    json::Value reply =
        call(Request(op).text("file", file).text("password", password).text("code", code));
    file = member_text(reply, "file");
    return reply;
  }
};

TEST_F(VaultSessionTest, EnrolSealLockAndUnlock) {
  EXPECT_EQ(status(), status_text(false, false));
  Enrolled enrolled = enrol("alice@example.org");
  for (const std::string& code : enrolled.codes) {
    EXPECT_EQ(code.size(), 31u) << code;
    EXPECT_EQ(std::count(code.begin(), code.end(), '-'), 5) << code;
  }
  const std::vector<std::string> blobs = seal_all();
  expect_open(blobs);

  lock();
  expect_locked(blobs);

  std::string file = enrolled.file;
  // A wrong password with a good code, then the right password with a wrong
  // code: each is "wrong", counts one failure and leaves the vault locked.
  LiveCodes::Code code = enrolled.live.fresh();
  json::Value reply = attempt("unlock", file, "correct horse battery stapler", code.text);
  EXPECT_EQ(member_names(reply), (std::vector<std::string>{"error", "file"}));
  EXPECT_EQ(member_text(reply, "error"), "wrong");
  EXPECT_EQ(file_state(file).failures, 1u);
  reply = attempt("unlock", file, kPassword, enrolled.live.wrong(code));
  EXPECT_EQ(member_text(reply, "error"), "wrong");
  EXPECT_EQ(file_state(file).failures, 2u);
  EXPECT_EQ(status(), status_text(false, false));

  // Both right: unlocked, the counters reset and the step remembered.
  code = enrolled.live.fresh();
  reply = attempt("unlock", file, kPassword, code.text);
  EXPECT_EQ(member_names(reply), (std::vector<std::string>{"file", "ok"}));
  enrolled.live.accepted(code);
  EXPECT_EQ(file_state(file), (FileState{code.step, 0, 0}));
  EXPECT_EQ(status(), status_text(false, true));
  expect_open(blobs);

  // The same code again is a replay: "wrong", one failure, the step kept.
  reply = attempt("unlock", file, kPassword, code.text);
  EXPECT_EQ(member_text(reply, "error"), "wrong");
  EXPECT_EQ(file_state(file), (FileState{code.step, 1, 0}));
  EXPECT_EQ(status(), status_text(false, true)) << "a failed attempt keeps the vault open";

  // "reauth" checks the same things and updates the file, but leaves the
  // unlocked slot as it is: empty here.
  lock();
  code = enrolled.live.fresh();
  reply = attempt("reauth", file, kPassword, code.text);
  EXPECT_EQ(member_names(reply), (std::vector<std::string>{"file", "ok"}));
  enrolled.live.accepted(code);
  EXPECT_EQ(file_state(file), (FileState{code.step, 0, 0}));
  expect_locked(blobs);
}

TEST_F(VaultSessionTest, RecoveryKeepsTheRecordsAndRetiresTheOldCodes) {
  Enrolled enrolled = enrol("bob");
  const std::vector<std::string> blobs = seal_all();
  lock();

  // The code as a user might type it: lower case, no hyphens.
  std::string typed;
  for (char c : enrolled.codes[3]) {
    if (c != '-') typed.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  const json::Value offer = call(Request("recover_begin")
                                     .text("file", enrolled.file)
                                     .text("password", kPassword)
                                     .text("code", typed)
                                     .text("account", "bob"));
  ASSERT_EQ(member_names(offer), (std::vector<std::string>{"qr", "uri"})) << text_of(offer);
  EXPECT_EQ(status(), status_text(true, false));

  // The new secret confirms like an enrolment and unlocks the vault.
  LiveCodes live(Authenticator::from_uri(member_text(offer, "uri")));
  LiveCodes::Code code = live.fresh();
  const json::Value confirmed = call(Request("enroll_confirm").text("code", code.text));
  ASSERT_EQ(member_names(confirmed), (std::vector<std::string>{"codes", "file"}));
  live.accepted(code);
  std::string file = member_text(confirmed, "file");
  EXPECT_EQ(status(), status_text(false, true));
  expect_open(blobs);

  // Same vault, new device key, TOTP secret and recovery entries.
  const json::Value before = parse_json(enrolled.file);
  const json::Value after = parse_json(file);
  for (const char* same : {"vault_id", "salt_pw", "argon"}) {
    EXPECT_EQ(text_of(*before.find(same)), text_of(*after.find(same))) << same;
  }
  EXPECT_NE(text_of(*before.find("dek")), text_of(*after.find("dek")));
  EXPECT_EQ(text_of(*before.find("totp")->find("params")), text_of(*after.find("totp")->find("params")));
  EXPECT_NE(text_of(*before.find("totp")->find("secret")), text_of(*after.find("totp")->find("secret")));
  EXPECT_NE(text_of(*before.find("device")), text_of(*after.find("device")));
  EXPECT_EQ(after.find("recovery")->as_array().size(), 10u);
  EXPECT_NE(text_of(*before.find("recovery")), text_of(*after.find("recovery")));
  EXPECT_EQ(file_state(file), (FileState{code.step, 0, 0}));

  // The recovered file unlocks with the new secret, and the records sealed
  // before the recovery still open.
  lock();
  code = live.fresh();
  const json::Value reply = attempt("unlock", file, kPassword, code.text);
  EXPECT_EQ(member_names(reply), (std::vector<std::string>{"file", "ok"}));
  expect_open(blobs);

  // Every old code is dead: the file holds only the new entries.
  EXPECT_EQ(vault().call(Request("recover_begin")
                             .text("file", file)
                             .text("password", kPassword)
                             .text("code", enrolled.codes[0])
                             .str()),
            R"({"error":"recovery"})");
}

}  // namespace
}  // namespace zenk::testing
