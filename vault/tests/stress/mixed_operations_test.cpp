// All seventeen operations of the call interface from many threads at once,
// through the static call frame on a moving test clock, with the platform's
// device key provider in a temporary home folder.
//
// Every reply must have one of the shapes its operation documents (the member
// names in order, and their values' kinds); a request whose reply cannot
// depend on what the other threads do must get exactly the reply it got when
// sent alone. The run must end: a watchdog aborts the process, naming the
// calls still in flight, when the threads have not finished in time, so a
// deadlock fails the test instead of hanging it. The thread sanitizer lane
// runs this test too.
//
// Argon2id (128 MiB) makes "enroll_begin", "unlock", "reauth" and
// "recover_begin" slow when they get that far, so each thread sends exactly
// one such request; all its other requests of those operations fail before
// the key derivation.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/codec/hex.h"
#include "common/crypto/sha256.h"
#include "testing/support/announcement.h"
#include "testing/core/latch.h"
#include "testing/core/watchdog.h"
#include "vault/tests/core_vault_fixture.h"

namespace zenk::testing {
namespace {

using json::Value;

// Two rules hang on this number: slow requests are dealt out by thread number modulo 4, so at
// least four threads are needed to send each kind, and a recovering thread uses its own number as
// index into the ten recovery codes.
constexpr int kThreads = 8;
// Each thread sends every cheap request this many times, in its own order.
constexpr int kRepeats = 4;
// Far above the run's time even under the thread sanitizer on two cores.
constexpr std::chrono::seconds kDeadline{120};

// ---------------------------------------------------------------------------
// The documented reply shapes.

std::optional<std::string_view> text(const Value& reply, std::string_view name) {
  // A missing member and one of another kind both give nothing, which keeps them apart from an
  // empty string. The view points into `reply`, so it may not outlive that value.
  const Value* m = reply.find(name);
  if (m == nullptr || !m->is_string()) return std::nullopt;
  return std::string_view(m->as_string().data(), m->as_string().size());
}
bool text_is(const Value& reply, std::string_view name, std::string_view expected) {
  // An empty optional compares unequal to any text, so a missing member does not match even when
  // `expected` is "".
  return text(reply, name) == expected;
}
bool has_text(const Value& reply, std::string_view name) {
  const auto t = text(reply, name);
  return t && !t->empty();
}
bool starts(const Value& reply, std::string_view name, std::string_view prefix) {
  const auto t = text(reply, name);
  return t && t->starts_with(prefix);
}
bool is_bool(const Value& reply, std::string_view name) {
  const Value* m = reply.find(name);
  return m != nullptr && m->is_bool();
}
bool is_true(const Value& reply, std::string_view name) {
  const Value* m = reply.find(name);
  return m != nullptr && m->is_bool() && m->as_bool();
}
bool is_false(const Value& reply, std::string_view name) {
  const Value* m = reply.find(name);
  return m != nullptr && m->is_bool() && !m->as_bool();
}
bool is_u64(const Value& reply, std::string_view name) {
  const Value* m = reply.find(name);
  return m != nullptr && m->as_u64().has_value();
}
bool null_or_u64(const Value& reply, std::string_view name) {
  const Value* m = reply.find(name);
  // The member must be there even when it has no number to give: null passes, absence does not.
  return m != nullptr && (m->is_null() || m->as_u64().has_value());
}

// The "decision" member of the update operations' replies.
bool decision_ok(const Value& reply) {
  const Value* d = reply.find("decision");
  // The names are compared as a whole list, in order, so an extra, missing or moved member fails
  // the decision just as a wrong value would.
  if (d == nullptr ||
      member_names(*d) != std::vector<std::string>{"graceDaysLeft", "message", "mode",
                                                   "offlineDaysLeft", "update"}) {
    return false;
  }
  static constexpr std::string_view kModes[] = {"clock",   "offline",         "stop",
                                                "blocked", "update-required", "ok"};
  const auto mode = text(*d, "mode");
  if (!mode || std::find(std::begin(kModes), std::end(kModes), *mode) == std::end(kModes)) {
    return false;
  }
  // The name check above has shown that "update" exists, so find() cannot give a null pointer
  // here. The member itself is either JSON null, for no update, or an object with exactly four
  // members.
  const Value* update = d->find("update");
  const bool update_ok =
      update->is_null() ||
      (member_names(*update) == std::vector<std::string>{"sha256", "size", "url", "version"} &&
       has_text(*update, "sha256") && is_u64(*update, "size") && has_text(*update, "url") &&
       has_text(*update, "version"));
  return text(*d, "message").has_value() && null_or_u64(*d, "graceDaysLeft") &&
         is_u64(*d, "offlineDaysLeft") && update_ok;
}
bool state_and_decision(const Value& reply) {
  return text(reply, "state").has_value() && decision_ok(reply);
}

// One documented form of a reply. shape_of compares the member names first and calls `values` only
// when they match, so a predicate may dereference find() for a listed name without testing it.
struct Shape {
  // A view, not a copy: labels end up as keys in the tallies and are compared after the threads
  // have ended, so they must come from string literals or other text that lives as long as the
  // process.
  std::string_view label;
  std::vector<std::string> members;  // in the reply's (sorted) order
  std::function<bool(const Value&)> values;
};

// The kind serves as label and as expected value. It is captured by value; a reference to the
// parameter would dangle once the function returns.
Shape bare_error(std::string_view kind) {
  return {kind, {"error"}, [kind](const Value& r) { return text_is(r, "error", kind); }};
}
// With `message` given, the reply must carry exactly that text. Without it, as for device errors
// whose wording is not fixed here, a non-empty message is enough.
Shape error_with_message(std::string_view label, std::string_view kind,
                         std::optional<std::string_view> message = std::nullopt) {
  return {label, {"error", "message"}, [kind, message](const Value& r) {
            return text_is(r, "error", kind) &&
                   (message ? text_is(r, "message", *message) : has_text(r, "message"));
          }};
}
Shape ok_true() {
  return {"ok", {"ok"}, [](const Value& r) { return is_true(r, "ok"); }};
}
// Shared by "enroll_begin" and "recover_begin", which both answer with a new authenticator secret
// as a QR drawing and as a URI.
Shape offer() {
  return {"offer", {"qr", "uri"}, [](const Value& r) {
            const auto qr = text(r, "qr");
            return qr && qr->find("<svg") != std::string_view::npos &&
                   starts(r, "uri", "otpauth://totp/");
          }};
}

// "unlock" and "reauth": success, or an error with the file after the
// attempt, or a file that cannot be read.
std::vector<Shape> attempt_shapes() {
  // "tampered" comes in two forms: alone when the file cannot be read, and with "file" when it
  // could be. Their member lists differ, so at most one of them matches a reply, and their labels
  // differ so that the tally counts them apart.
  std::vector<Shape> shapes = {
      {"ok",
       {"file", "ok"},
       [](const Value& r) { return has_text(r, "file") && is_true(r, "ok"); }},
      {"rate",
       {"error", "file", "until"},
       [](const Value& r) {
         return text_is(r, "error", "rate") && has_text(r, "file") && is_u64(r, "until");
       }},
      {"device",
       {"error", "file", "message"},
       [](const Value& r) {
         return text_is(r, "error", "device") && has_text(r, "file") && has_text(r, "message");
       }},
      bare_error("tampered"),
  };
  for (std::string_view kind : {"wrong", "tampered", "crypto"}) {
    shapes.push_back(
        {kind == "tampered" ? "tampered, with file" : kind,
         {"error", "file"},
         [kind](const Value& r) { return text_is(r, "error", kind) && has_text(r, "file"); }});
  }
  return shapes;
}

// The values are used as indices into kOpNames, the shape table and the per-operation counts, so
// the enumerators must stay numbered from 0 without gaps and in the order of kOpNames.
enum class Op {
  kStatus,
  kLock,
  kUnlock,
  kReauth,
  kEnrollBegin,
  kEnrollConfirm,
  kEnrollCancel,
  kRecoverBegin,
  kSeal,
  kOpen,
  kCtx,
  kUpdLoad,
  kUpdTick,
  kUpdKeys,
  kUpdCheck,
  kUpdFileOk,
  kUpdInstallResult,
  kFrame,  // requests that the frame itself refuses
};
// Seventeen operations and kFrame. It has to grow with the enum: an Op added without it would
// index past the end of the tables.
constexpr std::size_t kOps = 18;
constexpr std::string_view kOpNames[kOps] = {"status",
                                             "lock",
                                             "unlock",
                                             "reauth",
                                             "enroll_begin",
                                             "enroll_confirm",
                                             "enroll_cancel",
                                             "recover_begin",
                                             "seal",
                                             "open",
                                             "ctx",
                                             "upd_load",
                                             "upd_tick",
                                             "upd_keys",
                                             "upd_check",
                                             "upd_file_ok",
                                             "upd_install_result",
                                             "(not an operation)"};

// The table is built on the first call and only read afterwards. Initialising a local static is
// thread-safe in C++, and the test calls this once before the workers start, so they share the
// table without a lock.
const std::array<std::vector<Shape>, kOps>& shapes() {
  static const std::array<std::vector<Shape>, kOps> table = [] {
    std::array<std::vector<Shape>, kOps> t;
    auto at = [&t](Op op) -> std::vector<Shape>& { return t[static_cast<std::size_t>(op)]; };
    at(Op::kStatus) = {{"status", {"device", "pending", "unlocked"}, [](const Value& r) {
                          return text_is(r, "device", "dpapi") && is_bool(r, "pending") &&
                                 is_bool(r, "unlocked");
                        }}};
    at(Op::kLock) = {ok_true()};
    at(Op::kUnlock) = attempt_shapes();
    at(Op::kReauth) = attempt_shapes();
    at(Op::kEnrollBegin) = {
        offer(),
        error_with_message("short password", "invalid",
                           "the Primary Password must have at least 8 characters"),
        error_with_message("TOTP settings", "invalid", "TOTP must be 6 or 8 digits, 30 s"),
        error_with_message("device", "device"), bare_error("crypto")};
    // A confirmation that comes too late is a documented outcome: another thread may have
    // cancelled or replaced the offer, and then "no enrolment in progress" or "wrong" is a correct
    // answer.
    at(Op::kEnrollConfirm) = {
        {"confirmed",
         {"codes", "file"},
         [](const Value& r) {
           const Value* codes = r.find("codes");
           return has_text(r, "file") && codes->is_array() && codes->as_array().size() == 10 &&
                  std::all_of(
                      codes->as_array().begin(), codes->as_array().end(),
                      [](const Value& c) { return c.is_string() && c.as_string().size() == 31; });
         }},
        error_with_message("no enrolment", "invalid", "no enrolment in progress"),
        bare_error("wrong"),
        bare_error("crypto")};
    at(Op::kEnrollCancel) = {ok_true()};
    at(Op::kRecoverBegin) = {offer(), bare_error("tampered"), bare_error("crypto"),
                             bare_error("recovery"), error_with_message("device", "device")};
    at(Op::kSeal) = {{"blob", {"blob"}, [](const Value& r) { return starts(r, "blob", "ZNK3:"); }},
                     bare_error("locked"),
                     bare_error("crypto")};
    // Only the presence of both texts is tested, not that they hold something, because an empty
    // record text is a valid one.
    at(Op::kOpen) = {{"opened",
                      {"ctx", "text"},
                      [](const Value& r) { return text(r, "ctx") && text(r, "text"); }},
                     bare_error("locked"),
                     bare_error("tampered")};
    at(Op::kCtx) = {{"ctx", {"ctx"}, [](const Value& r) { return text(r, "ctx").has_value(); }},
                    bare_error("tampered")};
    // `status` is captured by value, so each of the three predicates keeps its own word after the
    // loop has moved on.
    for (std::string_view status : {"ok", "new", "untrusted"}) {
      at(Op::kUpdLoad)
          .push_back({status, {"decision", "state", "status"}, [status](const Value& r) {
                        return state_and_decision(r) && text_is(r, "status", status);
                      }});
    }
    // The two forms are told apart by the "status" member, which a tick on a readable state does
    // not have.
    at(Op::kUpdTick) = {{"ticked", {"decision", "state"}, state_and_decision},
                        {"untrusted", {"decision", "state", "status"}, [](const Value& r) {
                           return state_and_decision(r) && text_is(r, "status", "untrusted");
                         }}};
    at(Op::kUpdKeys) = {{"keys", {"placeholder", "test"}, [](const Value& r) {
                           return is_bool(r, "placeholder") && is_bool(r, "test");
                         }}};
    // A refused check still returns a state and a decision, so the caller has something to go on
    // with. "error" appears only beside a false "ok".
    at(Op::kUpdCheck) = {{"accepted",
                          {"decision", "ok", "state"},
                          [](const Value& r) { return state_and_decision(r) && is_true(r, "ok"); }},
                         {"refused", {"decision", "error", "ok", "state"}, [](const Value& r) {
                            return state_and_decision(r) && is_false(r, "ok") &&
                                   has_text(r, "error");
                          }}};
    at(Op::kUpdFileOk) = {{"vouched",
                           {"envelope", "ok", "version"},
                           [](const Value& r) {
                             return has_text(r, "envelope") && is_true(r, "ok") &&
                                    has_text(r, "version");
                           }},
                          {"refused", {"error", "ok"}, [](const Value& r) {
                             return has_text(r, "error") && is_false(r, "ok");
                           }}};
    at(Op::kUpdInstallResult) = {{"recorded", {"decision", "state"}, state_and_decision}};
    at(Op::kFrame) = {error_with_message("bad request", "invalid", "bad request"),
                      error_with_message("unknown op", "invalid", "unknown op")};
    return t;
  }();
  return table;
}

// The label of the documented shape that `reply` has, or nothing.
std::optional<std::string_view> shape_of(Op op, std::string_view reply_text) {
  // A reply that names a member twice is refused by the parser and so counts as undocumented, as
  // does one that is not an object.
  auto parsed = json::parse(reply_text, json::Duplicates::kRefuse);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const std::vector<std::string> names = member_names(*parsed);
  for (const Shape& shape : shapes()[static_cast<std::size_t>(op)]) {
    // The first match wins, and the names are tested before the values. This order is what allows
    // the predicates to use listed members without null checks.
    if (names == shape.members && shape.values(*parsed)) return shape.label;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// The requests.

struct Call {
  // How strictly a reply is judged depends on the two optional members below. With neither, any
  // documented shape of `op` will do; with `expected_shape` it must be that shape; with `alone` it
  // must be the same text, byte for byte.
  Op op;
  std::string request;
  // The shape this request must get whatever the other threads do.
  std::optional<std::string_view> expected_shape;
  // The reply it got alone, when no other thread can change it.
  std::optional<std::string> alone;
};

// A failed hash gives the empty string.
std::string sha256_hex(std::string_view bytes) {
  auto digest = crypto::sha256(crypto::as_bytes(bytes));
  return digest ? codec::hex_encode(*digest) : std::string();
}

// Progress of one worker thread, read by the watchdog.
struct Progress {
  // Written by the worker and read by the watchdog's report without a lock, hence atomic.
  std::atomic<int> in_flight{-1};  // an Op, or -1 between calls
  std::atomic<int> calls{0};
};

// Holds what the requests are made from. SetUp fills these members one call at a time, cheap_calls
// turns them into each thread's plan, and the workers only read them, so they need no lock. Only
// `phase_` and `progress_` change while the threads run.
class MixedOperationsStress : public CoreVaultTest {
 protected:
  // The vault, update states and files that the requests refer to, made one
  // call at a time before the threads start.
  void SetUp() override {
    // Set before the base class does its work, so that a hang inside it is reported under the
    // right phase.
    phase_ = "set-up";
    CoreVaultTest::SetUp();
    const Enrolled vault = enrol();
    file_ = vault.file;
    codes_ = vault.codes;
    authenticator_ = vault.authenticator;
    // Sealed while the new vault is still open from its enrolment, so this record belongs to the
    // data key of `file_`.
    blob_ = member_text(call(Request("seal").text("ctx", "login").text("text", "record")), "blob");
    ASSERT_FALSE(blob_.empty());
    // The state edited behind its MAC's back.
    state_edited_file_ =
        edited_file(file_, [](Value& f) { f.find("state")->set("failures", Value::number(1)); });
    advance(kPeriod);  // codes of this step unlock the enrolled file

    // An empty list of copies is a first start: "upd_load" answers with a new state that knows of
    // no release.
    fresh_state_ = member_text(
        call(Request("upd_load").member("copies", Value::array()).text("version", "1.2.3")),
        "state");
    installer_ = home_files_.write("installer.exe", "installer bytes");
    // The hash and the size describe the file written above, "installer bytes" being 15 characters
    // long, so "upd_file_ok" can match that file to this release. Changing the content means
    // changing both.
    announcement_ = update::testing::Announcement(1, "2.0.0")
                        .download(update::testing::kGoodUrl, sha256_hex("installer bytes"), 15)
                        .signed_text();
    // The same state after it has taken the announcement of 2.0.0. Having one state with a release
    // and one without lets the requests reach both answers of the update operations.
    release_state_ = member_text(call(Request("upd_check")
                                          .text("state", fresh_state_)
                                          .text("envelope", announcement_)
                                          .text("version", "1.2.3")),
                                 "state");
    // Without these states the update requests below would turn into tests of unreadable input, so
    // the set-up stops here.
    ASSERT_FALSE(fresh_state_.empty());
    ASSERT_FALSE(release_state_.empty());
  }
  void TearDown() override {
    phase_ = "tear-down";
    CoreVaultTest::TearDown();
  }

  // The requests that every thread sends kRepeats times, each in its own
  // words where that matters ("thread" names it). Those added with
  // add_alone are sent once here, and their replies kept for comparison.
  std::vector<Call> cheap_calls(int thread) const {
    // Runs on the main thread before any worker exists, which is what makes a reply kept by
    // add_alone the reply of a request sent alone.
    const std::string t = std::to_string(thread);
    std::vector<Call> calls;
    auto add = [&calls](Op op, std::string request,
                        std::optional<std::string_view> shape = std::nullopt) {
      calls.push_back({op, std::move(request), shape, std::nullopt});
    };
    auto add_alone = [&calls](Op op, std::string request) {
      // Sends the request at once and keeps its reply. `request` is copied, not moved, into the
      // first member because the initialisers run from left to right and the call still needs the
      // text.
      calls.push_back({op, request, std::nullopt, call_text(request)});
    };
    // "pending" and "unlocked" change with the other threads' work, so only the shape is held
    // against this reply.
    add(Op::kStatus, R"({"op":"status"})");
    add_alone(Op::kUnlock, Request("unlock")
                               .text("file", "not a vault file")
                               .text("password", kPassword)
                               .text("code", "123456")
                               .str());
    // The edited count no longer fits its MAC, so the attempt ends before the key derivation. Its
    // reply must not vary with the slot or the moving clock, which is why it can be compared word
    // for word.
    add_alone(Op::kUnlock, Request("unlock")
                               .text("file", state_edited_file_)
                               .text("password", kPassword)
                               .text("code", "123456")
                               .str());
    add_alone(Op::kReauth, Request("reauth")
                               .text("file", "{}")
                               .text("password", kPassword)
                               .text("code", "123456")
                               .str());
    add_alone(Op::kReauth, Request("reauth")
                               .text("file", state_edited_file_)
                               .text("password", kPassword)
                               .text("code", "123456")
                               .str());
    // Five characters against a minimum of eight: refused before the key derivation. The next
    // request, with seven digits where six or eight are allowed, is refused early too.
    add_alone(Op::kEnrollBegin, Request("enroll_begin").text("password", "short").str());
    add_alone(Op::kEnrollBegin, Request("enroll_begin")
                                    .text("password", kPassword)
                                    .member("digits", Value::number(7))
                                    .str());
    // The outcome depends on whether some thread has an offer pending at that moment, so no shape
    // is demanded. It can be "no enrolment" or "wrong".
    add(Op::kEnrollConfirm, Request("enroll_confirm").text("code", "000000").str());
    // Answers the same whether or not there is something to cancel, so its reply can be compared.
    // Its effect is shared, though: it can drop an offer that another thread is about to confirm.
    add_alone(Op::kEnrollCancel, R"({"op":"enroll_cancel"})");
    add_alone(Op::kRecoverBegin, Request("recover_begin")
                                     .text("file", "[]")
                                     .text("password", kPassword)
                                     .text("code", codes_[0])
                                     .str());
    // Gives a blob or "locked", depending on the slot. The thread's number in the texts makes the
    // sealed records differ between threads.
    add(Op::kSeal,
        Request("seal").text("ctx", "thread " + t).text("text", "record of thread " + t).str());
    // Three answers are right here: the record, "locked" after some thread's "lock", and
    // "tampered" when another thread's confirmed enrolment has put a vault with a different data
    // key into the slot.
    add(Op::kOpen, Request("open").text("blob", blob_).str());
    // Locked or tampered, depending on the slot.
    add(Op::kOpen, Request("open").text("blob", "ZNK3:AAAA").str());
    // Reading the context must not depend on the open vault, so both the whole blob and one cut by
    // four characters have to give the same reply on each sending.
    add_alone(Op::kCtx, Request("ctx").text("blob", blob_).str());
    add_alone(Op::kCtx, Request("ctx").text("blob", blob_.substr(0, blob_.size() - 4)).str());
    auto copies = [](std::initializer_list<std::string_view> texts) {
      Value list = Value::array();
      for (std::string_view c : texts) list.push_back(Value::string(c));
      return list;
    };
    // The update operations get their state in the request and hand a new one back, so threads do
    // not disturb each other and the shape is known beforehand. The text is not: states are sealed
    // with fresh nonces and the day counts follow the clock.
    add(Op::kUpdLoad,
        Request("upd_load").member("copies", copies({})).text("version", "1.2.3").str(), "new");
    add(Op::kUpdLoad,
        Request("upd_load")
            .member("copies", copies({fresh_state_, release_state_}))
            .text("version", "1.2.3")
            .str(),
        "ok");
    add(Op::kUpdLoad,
        Request("upd_load")
            .member("copies", copies({"not a state"}))
            .text("version", "1.2.3")
            .str(),
        "untrusted");
    add(Op::kUpdTick,
        Request("upd_tick").text("state", release_state_).text("version", "1.2.3").str(), "ticked");
    add(Op::kUpdTick,
        Request("upd_tick").text("state", "not a state").text("version", "1.2.3").str(),
        "untrusted");
    add_alone(Op::kUpdKeys, R"({"op":"upd_keys"})");
    // Starts from the fresh state each time. The state that the reply returns is not fed back, so
    // the same announcement is accepted on every repeat.
    add(Op::kUpdCheck,
        Request("upd_check")
            .text("state", fresh_state_)
            .text("envelope", announcement_)
            .text("version", "1.2.3")
            .str(),
        "accepted");
    // An empty object carries no signed announcement, so this is refused even though the state is
    // good.
    add(Op::kUpdCheck,
        Request("upd_check")
            .text("state", release_state_)
            .text("envelope", "{}")
            .text("version", "1.2.3")
            .str(),
        "refused");
    // Four cases whose replies do not depend on the clock or the slot: the announced file, a path
    // that does not exist, a state that knows of no release, and a text that is no state.
    add_alone(Op::kUpdFileOk,
              Request("upd_file_ok").text("state", release_state_).text("path", installer_).str());
    add_alone(Op::kUpdFileOk, Request("upd_file_ok")
                                  .text("state", release_state_)
                                  .text("path", installer_ + ".missing")
                                  .str());
    add_alone(Op::kUpdFileOk,
              Request("upd_file_ok").text("state", fresh_state_).text("path", installer_).str());
    add_alone(Op::kUpdFileOk,
              Request("upd_file_ok").text("state", "not a state").text("path", installer_).str());
    add(Op::kUpdInstallResult,
        Request("upd_install_result")
            .text("state", release_state_)
            .member("ok", Value::boolean(false))
            .text("error", "exit code " + t)
            .text("version", "1.2.3")
            .str(),
        "recorded");
    // Both are refused before any operation is reached: the empty text is not a JSON request, and
    // the second names an operation that does not exist.
    add_alone(Op::kFrame, "");
    add_alone(Op::kFrame, R"({"op":"upd_nothing"})");
    return calls;
  }

  std::string file_;
  std::string state_edited_file_;
  std::vector<std::string> codes_;
  Authenticator authenticator_;
  std::string blob_;
  std::string fresh_state_;
  std::string release_state_;
  std::string announcement_;
  std::string installer_;
  TempFolder home_files_{"zenk-stress"};

  // What the test is doing, and each worker's calls, for the watchdog's
  // report. The watchdog is armed from the fixture's construction to its
  // destruction: set-up and tear-down call the frame too.
  std::atomic<const char*> phase_{"construction"};
  // Built at its full size and not resized later: atomics can be neither copied nor moved, so a
  // vector of them cannot grow.
  std::vector<Progress> progress_ = std::vector<Progress>(kThreads);
  // Must stay the last member. Its report reads `phase_` and `progress_`, and since members are
  // destroyed in reverse order, the watchdog is gone before the things it reads.
  Watchdog watchdog_{"the stress threads", kDeadline, [this] {
                       std::fprintf(stderr, "  phase: %s\n", phase_.load());
                       for (int t = 0; t < kThreads; ++t) {
                         const int op = progress_[t].in_flight.load();
                         std::fprintf(stderr, "  thread %d: %d calls done, in flight: %s\n", t,
                                      progress_[t].calls.load(),
                                      op < 0 ? "none" : std::string(kOpNames[op]).c_str());
                       }
                     }};
};

// One worker's outcomes.
struct Outcome {
  // Counts replies by operation and shape label. Each worker writes only to its own Outcome and
  // the main thread reads them after the join, so no lock is needed.
  std::map<std::pair<Op, std::string_view>, int> tally;
  std::vector<std::string> problems;
};

TEST_F(MixedOperationsStress, AllSeventeenOperationsFromManyThreads) {
  std::vector<std::vector<Call>> plans(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    const std::vector<Call> cheap = cheap_calls(t);
    // A plan has 30 cheap calls sent four times, 120 in all, and with the "lock" below 121
    // entries. The replies kept by add_alone are copied along, so each request was sent alone only
    // once per thread.
    for (int r = 0; r < kRepeats; ++r) plans[t].insert(plans[t].end(), cheap.begin(), cheap.end());
    // One "lock" per thread, so that the unlocked slot is filled for part
    // of the run.
    plans[t].push_back({Op::kLock, R"({"op":"lock"})", std::nullopt, R"({"ok":true})"});
    // Seeded with the thread number: the threads get different orders, yet a thread gets the same
    // one in each run with the same standard library. How the threads interleave still varies.
    std::shuffle(plans[t].begin(), plans[t].end(), std::mt19937(static_cast<unsigned>(t)));
  }
  // The one slow request of each thread, spread over the run; its code is
  // computed when it is sent.
  constexpr Op kSlow[] = {Op::kEnrollBegin, Op::kUnlock, Op::kReauth, Op::kRecoverBegin};
  // An operation without shapes would make each of its replies a problem; this names the gap
  // before the threads start. It also builds the shape table on this thread.
  for (std::size_t op = 0; op < kOps; ++op) {
    ASSERT_FALSE(shapes()[op].empty()) << kOpNames[op];
  }
  // Fills the slot, so the workers start with an open vault. The returned file is not kept:
  // `file_` still carries the state from its enrolment, so later attempts that send it can use the
  // codes of later steps.
  ASSERT_EQ(shape_of(Op::kUnlock, attempt("unlock", file_, kPassword, authenticator_.code(step()))),
            "ok");

  std::vector<Outcome> outcomes(kThreads);
  std::atomic<bool> workers_done{false};
  std::vector<Progress>& progress = progress_;

  // The clock moves on by a second every few milliseconds, across TOTP steps
  // and the update operations' day counts.
  std::jthread clock([&workers_done] {
    // The loop watches this flag and not the jthread's stop token, so the flag must be set before
    // the thread is joined, or the join would wait until the watchdog fires.
    while (!workers_done.load()) {
      // At about 10 ms a second, a 30-second TOTP step goes by in roughly 0.3 s of real time.
      advance(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });

  phase_ = "the worker threads";
  ::zenk::testing::Latch start(kThreads);
  {
    // Leaving this block destroys the vector, which joins each worker. Only after that may the
    // outcomes be read without a lock.
    std::vector<std::jthread> workers;
    for (int t = 0; t < kThreads; ++t) {
      // `t` is captured by value because the loop changes it while earlier threads are already
      // running. What is captured by reference outlives the block that joins them.
      workers.emplace_back([&, t] {
        Outcome& out = outcomes[t];
        auto send = [&](Op op, const std::string& request) {
          // Marks the operation as in flight for exactly the time of the call, so a watchdog
          // report names the calls that did not return.
          progress[t].in_flight.store(static_cast<int>(op));
          const std::string reply = call_text(request);
          progress[t].in_flight.store(-1);
          progress[t].calls.fetch_add(1);
          const auto shape = shape_of(op, reply);
          if (shape) {
            ++out.tally[{op, *shape}];
          } else {
            // Replies can hold a whole vault file, so the report shows only the first 200
            // characters.
            out.problems.push_back(std::string(kOpNames[static_cast<std::size_t>(op)]) +
                                   ": undocumented reply " + reply.substr(0, 200));
          }
          return std::pair{shape, reply};
        };
        auto slow = [&] {
          // Threads 0 and 4 enrol, 1 and 5 unlock, 2 and 6 reauthenticate, 3 and 7 recover, so
          // each slow operation also runs against itself.
          switch (kSlow[t % 4]) {
            case Op::kEnrollBegin: {
              const auto [shape, reply] =
                  send(Op::kEnrollBegin, Request("enroll_begin")
                                             .text("password", kPassword)
                                             .text("account", "stress " + std::to_string(t))
                                             .str());
              // Only an offer carries the "uri" needed below; after an error there is nothing to
              // confirm.
              if (shape != "offer") return;
              // Confirm with this offer's code: it succeeds unless another
              // thread's enrolment or "lock" came in between.
              const std::string uri = member_text(parse_json(reply), "uri");
              send(Op::kEnrollConfirm, Request("enroll_confirm")
                                           .text("code", Authenticator::from_uri(uri).code(step()))
                                           .str());
              return;
            }
            case Op::kUnlock:
            case Op::kReauth: {
              const Op op = kSlow[t % 4];
              // The code belongs to the step at the moment it is computed. The clock may reach the
              // next step before the vault looks at it, so any documented shape is accepted here.
              send(op, Request(op == Op::kUnlock ? "unlock" : "reauth")
                           .text("file", file_)
                           .text("password", kPassword)
                           .text("code", authenticator_.code(step()))
                           .str());
              return;
            }
            default:
              // Each recovering thread takes the code with its own number, 3 or 7, so the two open
              // different recovery entries of the same file.
              send(Op::kRecoverBegin, Request("recover_begin")
                                          .text("file", file_)
                                          .text("password", kPassword)
                                          .text("code", codes_[static_cast<std::size_t>(t)])
                                          .str());
          }
        };

        // Holds each worker until the last one has arrived, so that the first thread does not get
        // through much of its plan before the others exist.
        start.arrive_and_wait();
        // Spreads the slow requests over the plans: with 121 entries, thread 0 sends its own
        // before entry 13 (121 * 1 / 9) and thread 7 before entry 107 (121 * 8 / 9). The result
        // stays below the plan's size, so the loop does reach it.
        const std::size_t slow_at =
            plans[t].size() * static_cast<std::size_t>(t + 1) / (kThreads + 1);
        for (std::size_t i = 0; i < plans[t].size(); ++i) {
          if (i == slow_at) slow();
          const Call& c = plans[t][i];
          const auto [shape, reply] = send(c.op, c.request);
          // An undocumented reply has no shape, so it also fails this comparison and is then
          // listed twice.
          if (c.expected_shape && shape != c.expected_shape) {
            out.problems.push_back(std::string(kOpNames[static_cast<std::size_t>(c.op)]) +
                                   ": expected " + std::string(*c.expected_shape) + ", got " +
                                   reply.substr(0, 200));
          }
          // Compares the whole text, so even a changed message or a different order of members
          // counts as interference between threads.
          if (c.alone && reply != *c.alone) {
            out.problems.push_back(std::string(kOpNames[static_cast<std::size_t>(c.op)]) + ": " +
                                   reply.substr(0, 200) + " where alone it was " +
                                   c.alone->substr(0, 200));
          }
        }
      });
    }
  }
  // The workers have been joined by now, so the clock moved for the whole of their run.
  workers_done.store(true);
  phase_ = "the checks after the threads";
  // The clock must stand still before the checks: the codes below are computed for step(), and a
  // tick between computing and checking could make a right code fail.
  clock.join();

  // Nothing was left locked or half-done: the slots still work.
  EXPECT_EQ(call_text(R"({"op":"lock"})"), R"({"ok":true})");
  // After the "lock" neither an open vault nor a pending enrolment may be left, although some
  // threads began a recovery that nobody confirmed.
  EXPECT_EQ(status(), status_text(false, false));
  const std::string unlocked = attempt("unlock", file_, kPassword, authenticator_.code(step()));
  EXPECT_EQ(shape_of(Op::kUnlock, unlocked), "ok") << unlocked.substr(0, 200);
  // The record from the set-up opens again, which shows that the slot now holds the vault of
  // `file_` and not one that a worker enrolled.
  EXPECT_EQ(call_text(Request("open").text("blob", blob_)), R"({"ctx":"login","text":"record"})");

  std::map<std::pair<Op, std::string_view>, int> tally;
  int problems = 0;
  for (const Outcome& out : outcomes) {
    for (const auto& [key, n] : out.tally) tally[key] += n;
    for (const std::string& p : out.problems) {
      // Prints the first 20 problems but counts the rest too: with 25 of them, 20 are shown and
      // the check below reports 25.
      if (++problems <= 20) ADD_FAILURE() << p;
    }
  }
  EXPECT_EQ(problems, 0);
  std::array<int, kOps> per_op{};
  for (const auto& [key, n] : tally) per_op[static_cast<std::size_t>(key.first)] += n;
  // Only documented replies are tallied, so this fails for an operation that was not sent or that
  // gave nothing but undocumented replies. It catches an Op that was added without a request in
  // the plans.
  for (std::size_t op = 0; op < kOps; ++op) EXPECT_GT(per_op[op], 0) << kOpNames[op];

  std::string summary;
  for (std::size_t op = 0; op < kOps; ++op) {
    summary += std::string(kOpNames[op]) + ":";
    for (const auto& [key, n] : tally) {
      if (key.first == static_cast<Op>(op))
        summary += " " + std::string(key.second) + " " + std::to_string(n);
    }
    summary += "\n";
  }
  // For the reader of the log only: how often each shape came up depends on how the threads
  // interleaved, so the numbers differ between runs and are not checked.
  std::printf("replies by operation and shape (%d threads):\n%s", kThreads, summary.c_str());
}

}  // namespace
}  // namespace zenk::testing
