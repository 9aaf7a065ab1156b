// Runs every example of docs/vault-protocol.md against the code and compares
// each reply with the documented one (doc_examples.h has the notation), so
// the reference cannot drift from the library. Sessions go through the
// shared library as the browser loads it (the product build, or the
// test-key build for announcements), or through the static call frame with
// a test clock when a session names its time.

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "common/codec/base32.h"
#include "common/json/reader.h"
#include "common/json/writer.h"
#include "common/platform/clock.h"
#include "common/platform/env.h"
#include "common/platform/path.h"
#include "docs/tests/doc_examples.h"
#include "testing/support/temp_home.h"
#include "testing/support/vault_calls.h"
#include "testing/support/vault_library.h"
#include "tools/zenk-sign/envelope_writer.h"
#include "tools/zenk-sign/key_file.h"
#include "vault/src/ffi/call_frame.h"
#include "vault/src/totp/totp.h"

namespace zenk::docs {
namespace {

constexpr char kDocument[] = "vault-protocol.md";

// --- the documented sessions ---------------------------------------------------

struct Documented {
  std::vector<Session> sessions;
  std::string error;
};

const Documented& documented() {
  static const Documented doc = [] {
    Documented d;
    std::ifstream in(std::string(ZENK_DOCS_DIR) + "/" + kDocument, std::ios::binary);
    if (!in) {
      d.error = std::string("cannot read ") + ZENK_DOCS_DIR + "/" + kDocument;
      return d;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto sessions = read_sessions(text.str());
    if (sessions) {
      d.sessions = std::move(*sessions);
    } else {
      d.error = std::string(kDocument) + " " + sessions.error();
    }
    return d;
  }();
  return doc;
}

// --- the ways to call the library ---------------------------------------------

using testing::Caller;

// A shared library build, loaded once per process and kept.
const Caller& library(Library which) {
  static const testing::VaultLibrary product(testing::library_path("lib"));
  static const testing::VaultLibrary with_test_keys(testing::library_path("testing/lib"));
  return (which == Library::kTesting ? with_test_keys : product).caller();
}

const Caller& caller_for(Library which) {
  static const Caller core(ffi::call, ffi::free_reply);
  return which == Library::kCore ? core : library(which);
}

std::atomic<std::uint64_t> test_now{0};
std::uint64_t test_clock() noexcept { return test_now.load(); }

// --- the session's surroundings ---------------------------------------------------

// A temporary home: HOME and XDG_DATA_HOME (the device key provider's
// per-user key) point into it, and <tmp> is a folder inside it.
class Home {
 public:
  Home() {
    enter("default");
    std::filesystem::create_directories(scratch());
  }

  // Another user of the same machine has a device key of their own.
  void enter(const std::string& user) const { home_.enter("users/" + user); }
  std::string scratch() const { return (std::filesystem::path(home_.root()) / "tmp").string(); }

 private:
  testing::TempHome home_;
};

// The authenticator app of the session: the secret and settings of an
// otpauth URI.
struct Authenticator {
  std::vector<std::uint8_t> secret;
  totp::TotpParams params;

  static std::optional<Authenticator> from_uri(std::string_view uri) {
    std::optional<zenk::testing::OtpauthSecret> read = zenk::testing::read_otpauth_uri(uri);
    if (!read) return std::nullopt;
    return Authenticator{std::move(read->secret), read->params};
  }

  std::string code(std::uint64_t step) const {
    auto code = totp::totp_code(secret, step, params);
    return code ? std::string(code->data(), code->size()) : std::string();
  }

  // A code of the right length that none of the steps now - 1 .. now + 2
  // would accept.
  std::string wrong_code(std::uint64_t step) const {
    std::set<std::string> near;
    for (std::uint64_t s = step == 0 ? 0 : step - 1; s <= step + 2; ++s) near.insert(code(s));
    for (std::uint32_t n = 0;; ++n) {
      std::string candidate = std::to_string(n);
      candidate.insert(0, params.digits - candidate.size(), '0');
      if (!near.contains(candidate)) return candidate;
    }
  }
};

class SessionRun {
 public:
  explicit SessionRun(const Session& session)
      : session_(session), caller_(caller_for(session.library)) {
    if (session.library == Library::kCore) {
      test_now.store(session.clock_start);
      platform::set_clock_for_testing(&test_clock);
    }
    // Both slots empty, as in a freshly loaded library.
    (void)caller_.call(R"({"op":"lock"})");
  }
  SessionRun(const SessionRun&) = delete;
  SessionRun& operator=(const SessionRun&) = delete;
  ~SessionRun() {
    (void)caller_.call(R"({"op":"lock"})");
    platform::set_clock_for_testing(nullptr);
  }

  // Runs the steps in order; stops at the first that fails (later steps
  // build on it). Returns the number of examples that ran and matched.
  int run() {
    int matched = 0;
    for (const Step& step : session_.steps) {
      if (const auto* example = std::get_if<Example>(&step)) {
        if (!run_example(*example)) return matched;
        ++matched;
      } else if (const auto* advance = std::get_if<Advance>(&step)) {
        test_now.fetch_add(static_cast<std::uint64_t>(advance->seconds));
      } else if (const auto* user = std::get_if<SwitchUser>(&step)) {
        home_.enter(user->name);
      } else if (const auto* payload = std::get_if<Payload>(&step)) {
        if (!sign(*payload)) return matched;
      } else if (const auto* file = std::get_if<ScratchFile>(&step)) {
        std::ofstream(std::filesystem::path(home_.scratch()) / file->name, std::ios::binary)
            << file->bytes;
      }
    }
    return matched;
  }

 private:
  std::string where(int line) const {
    return std::string("docs/") + kDocument + ":" + std::to_string(line) + " (session " +
           session_.name + ")";
  }

  std::uint64_t now() const {
    return session_.library == Library::kCore ? test_now.load() : platform::unix_now();
  }

  std::optional<std::string> lookup(std::string_view name) const {
    if (name == "tmp") return home_.scratch();
    if (name.starts_with("totp")) {
      const auto uri = memory_.find("uri");
      if (uri == memory_.end()) return std::nullopt;
      const auto app = Authenticator::from_uri(uri->second);
      if (!app) return std::nullopt;
      const std::uint64_t step = now() / app->params.period;
      if (name == "totp") return app->code(step);
      if (name == "totp:next") return app->code(step + 1);
      if (name == "totp:wrong") return app->wrong_code(step);
      return std::nullopt;
    }
    const auto it = memory_.find(std::string(name));
    if (it == memory_.end()) return std::nullopt;
    return it->second;
  }

  bool run_example(const Example& example) {
    auto request = fill_request(example.request, [this](std::string_view n) { return lookup(n); });
    if (!request) {
      ADD_FAILURE() << where(example.line) << ": " << request.error();
      return false;
    }
    const std::string reply = caller_.call(*request);
    if (auto matched = match_reply(example.reply, reply); !matched) {
      ADD_FAILURE() << where(example.line) << ": the reply differs from the documented one\n  "
                    << matched.error() << "\n  request: " << request->substr(0, 400)
                    << "\n  reply:   " << reply.substr(0, 1200);
      return false;
    }
    for (auto& [name, text] : remembered_members(reply)) memory_[name] = std::move(text);
    return true;
  }

  bool sign(const Payload& payload) {
    const std::string path = std::string(ZENK_TEST_KEYS_DIR) + "/" + payload.key + ".key";
    auto key = sign::read_key_file(path);
    if (!key) {
      ADD_FAILURE() << where(payload.line) << ": " << key.error();
      return false;
    }
    json::Value key_update;
    if (!payload.key_update.empty()) {
      const auto kept = memory_.find(payload.key_update);
      auto parsed = kept == memory_.end()
                        ? std::nullopt
                        : std::optional(json::parse(kept->second, json::Duplicates::kRefuse));
      if (!parsed || !*parsed) {
        ADD_FAILURE() << where(payload.line) << ": no envelope " << payload.key_update;
        return false;
      }
      key_update = std::move(**parsed);
    }
    auto envelope = sign::make_envelope(*key, payload.signer, sign::as_bytes(payload.bytes), key_update);
    if (!envelope) {
      ADD_FAILURE() << where(payload.line) << ": " << envelope.error();
      return false;
    }
    const json::String text = json::to_text(*envelope, json::MemberOrder::kAsInserted);
    memory_[payload.name] = std::string(text.data(), text.size());
    return true;
  }

  const Session& session_;
  const Caller& caller_;
  Home home_;
  std::map<std::string, std::string, std::less<>> memory_;
};

// --- the tests --------------------------------------------------------------------

// The documented operations: every one of them has a worked example.
constexpr std::string_view kOperations[] = {
    "status",       "lock",          "unlock",      "reauth",   "enroll_begin",
    "enroll_confirm", "enroll_cancel", "recover_begin", "seal",   "open",
    "ctx",          "upd_load",      "upd_tick",    "upd_keys", "upd_check",
    "upd_file_ok",  "upd_install_result"};

TEST(VaultProtocolDocument, EveryOperationHasAnExample) {
  const Documented& doc = documented();
  ASSERT_TRUE(doc.error.empty()) << doc.error;
  std::map<std::string, int, std::less<>> per_op;
  // A session that continues another replays its steps: count each
  // documented example once, by its line, and the runs separately.
  std::set<int> documented_lines;
  int runs = 0;
  for (const Session& session : doc.sessions) {
    for (const Step& step : session.steps) {
      const auto* example = std::get_if<Example>(&step);
      if (example == nullptr) continue;
      ++runs;
      if (!documented_lines.insert(example->line).second) continue;
      // Placeholders stand inside strings, so a request is JSON as written.
      auto request = json::parse(example->request, json::Duplicates::kRefuse);
      ASSERT_TRUE(request.has_value()) << kDocument << ":" << example->line << ": not JSON";
      const json::Value* op = request->find("op");
      if (op != nullptr && op->is_string()) ++per_op[std::string(op->as_string())];
    }
  }
  for (std::string_view op : kOperations) EXPECT_GT(per_op[std::string(op)], 0) << "no example of " << op;
  std::cout << kDocument << ": " << documented_lines.size() << " examples in "
            << doc.sessions.size() << " sessions (" << runs
            << " runs, counting the replays of continued sessions)\n";
}

class DocumentedSession : public ::testing::TestWithParam<std::string> {};

TEST_P(DocumentedSession, RepliesAsDocumented) {
#if defined(_WIN32)
  // Two sessions show Linux facts: another user's device key (DPAPI binds
  // it to the Windows account, which only a real Windows machine shows) and
  // the POSIX text of a missing file.
  if (GetParam() == "unlock_failures" || GetParam() == "upd_file_ok") {
    GTEST_SKIP() << "the example shows the Linux build's device key and error texts";
  }
#endif
  const Documented& doc = documented();
  ASSERT_TRUE(doc.error.empty()) << doc.error;
  const auto it = std::find_if(doc.sessions.begin(), doc.sessions.end(),
                               [&](const Session& s) { return s.name == GetParam(); });
  ASSERT_NE(it, doc.sessions.end()) << "no session " << GetParam();
  SessionRun run(*it);
  const int matched = run.run();
  int examples = 0;
  for (const Step& step : it->steps) examples += std::holds_alternative<Example>(step) ? 1 : 0;
  EXPECT_GT(examples, 0) << "session " << it->name << " shows no example";
  EXPECT_EQ(matched, examples) << "examples of session " << it->name << " that matched";
}

std::vector<std::string> session_names() {
  std::vector<std::string> names;
  for (const Session& session : documented().sessions) names.push_back(session.name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(VaultProtocol, DocumentedSession, ::testing::ValuesIn(session_names()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(DocumentedSession);

}  // namespace
}  // namespace zenk::docs
