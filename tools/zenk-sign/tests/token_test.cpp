// zenk-sign with its keys in a SoftHSM token, run as a process: every
// signing command gives the very bytes the key file of the same seed gives,
// the PIN comes from each source or the command fails at once, the prompt
// on a real terminal never shows the PIN and always gives the terminal its
// echo back, and no selection that is wrong or ambiguous ever produces
// output.
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/codec/base64.h"
#include "common/json/reader.h"
#include "common/json/writer.h"
#include "testing/core/captured_run.h"
#include "testing/core/test_keys.h"
#include "testing/support/announcement.h"
#include "testing/support/temp_home.h"
#include "tools/zenk-sign/key_file.h"
#include "tools/zenk-sign/tests/soft_token.h"
#include "tools/zenk-sign/tests/terminal_run.h"
#include "update/integrity/integrity_check.h"
#include "update/trust/envelope.h"

namespace zenk::sign {
namespace {

namespace fs = std::filesystem;
using testing::SoftToken;
using testing::TerminalRun;

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

std::string base64(const update::PublicKey& key) { return codec::base64_encode<std::string>(key); }

class TokenTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return (temp_ / name).string(); }
  std::string write(const std::string& name, const std::string& bytes) const {
    return temp_.write(name, bytes);
  }
  static std::string read(const std::string& file) {
    std::stringstream text;
    text << std::ifstream(file, std::ios::binary).rdbuf();
    return text.str();
  }

  ToolRun run(std::vector<std::string> args, const std::string& program = ZENK_SIGN_EXE,
              bool no_terminal = false) const {
    zenk::testing::CapturedRunOptions options;
    options.working_folder = temp_.path().string();
    options.no_terminal = no_terminal;
    options.environment = {{"LSAN_OPTIONS", "suppressions=" + leak_suppressions_}};
    auto r = zenk::testing::run_captured(program, args, "", options);
    EXPECT_TRUE(r.has_value());
    if (!r) return {255, "", ""};
    return {static_cast<int>(r->exit_code), r->output, r->error};
  }

  // Imports `pair`'s seed as `label` with `id`, and writes its key file.
  std::string import(const crypto::Ed25519KeyPair& pair, const std::string& label, std::uint8_t id,
                     bool always_authenticate = false) const {
    EXPECT_TRUE(token_.import_key(label, id, pair.secret_key.span().first(32), pair.public_key,
                                  always_authenticate));
    const std::string file = path(label + ".key");
    EXPECT_TRUE(write_key_file(file, pair).has_value());
    return file;
  }

  // The token options with the PIN in a file.
  std::vector<std::string> token_key(const std::string& uri) const {
    return {"--key", uri, "--module", SoftToken::module(), "--pin-file", pin_file_};
  }

  // zenk-sign signing `payload_` with a token key and no PIN source, on a
  // terminal of its own, started with `ignored` ignored; its output and
  // errors go to "out" and "err".
  TerminalRun run_on_terminal(std::vector<int> ignored) const {
    return TerminalRun(ZENK_SIGN_EXE,
                       {"sign", "--signer", "main", "--key", "pkcs11:object=main", "--module",
                        SoftToken::module(), payload_},
                       {.working_folder = temp_.path().string(),
                        .environment = {{"LSAN_OPTIONS", "suppressions=" + leak_suppressions_}},
                        .output_file = path("out"),
                        .error_file = path("err"),
                        .ignored_signals = std::move(ignored)});
  }

  void make_installation(const std::string& name) const {
    for (const char* file : {"zenk-browser", "engine/zenk.exe", "engine/res/a.pak"}) {
      write(name + "/" + file, file);
    }
  }

  zenk::testing::TempFolder temp_{"zenk-token-test"};
  SoftToken token_{temp_.path()};
  // SoftHSM loses a few bytes of OpenSSL's in the programs that load it;
  // the leak checker of sanitizer builds is told that they are the
  // module's, not the program's.
  std::string leak_suppressions_ = write("lsan.supp", "leak:libcrypto.so\n");
  std::string pin_file_ = write("pin", std::string(testing::kPin) + "\n");
  std::string payload_ = write("release.json", R"({"kind":"release","issued":3,"version":"1.2.3"})");
};

// The test keys' seeds in the token: each command's output is byte for byte
// what the key file gives, and it passes the checks the launcher and the
// vault library make, under the test key ring.
TEST_F(TokenTest, EveryCommandSignsWithATokenKeyAsWithTheKeyFile) {
  const auto& keys = update::testing::test_keys();
  const std::string main_file = import(keys.main, "main", 1);
  const std::string backup_file = import(keys.backup, "backup", 2);
  const std::string main_uri = "pkcs11:token=zenk-main;object=main;type=private";
  const std::string backup_uri = "pkcs11:token=zenk-main;id=%02";

  const ToolRun rotation = run({"key-update", "--key", backup_file, "--seq", "1", base64(keys.main.public_key)});
  ASSERT_EQ(rotation.status, 0) << rotation.err;
  write("rotation.json", rotation.out);

  struct Case {
    const char* what;
    std::vector<std::string> args;  // the key options go after them
    std::string file_key, token_uri;
  };
  const std::vector<Case> cases = {
      {"sign", {"sign", "--signer", "main", payload_}, main_file, main_uri},
      {"sign with a key update", {"sign", "--signer", "main", "--key-update", "rotation.json", payload_},
       main_file, main_uri},
      {"key-update", {"key-update", "--seq", "1", base64(keys.main.public_key)}, backup_file, backup_uri},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> by_file = c.args;
    by_file.insert(by_file.begin() + 1, {"--key", c.file_key});
    std::vector<std::string> by_token = c.args;
    const auto options = token_key(c.token_uri);
    by_token.insert(by_token.begin() + 1, options.begin(), options.end());
    const ToolRun file = run(by_file);
    const ToolRun token = run(by_token);
    ASSERT_EQ(token.status, 0) << token.err;
    EXPECT_EQ(token.err, "");
    EXPECT_EQ(token.out, file.out);
    EXPECT_TRUE(update::open_trusted(token.out, update::owner_keys(), std::nullopt).has_value());
  }
  // The announcement opens under the key ring the programs embed.
  const ToolRun announcement = run([&] {
    std::vector<std::string> args = {"sign", "--signer", "main"};
    const auto options = token_key(main_uri);
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(payload_);
    return args;
  }());
  auto opened = update::open_trusted(announcement.out, update::owner_keys(), std::nullopt);
  EXPECT_TRUE(opened.has_value());

  // The manifest of an installation, signed from the token, is the key
  // file's manifest and passes the launcher's integrity check.
  make_installation("by-file");
  make_installation("by-token");
  ASSERT_EQ(run({"manifest", "--key", main_file, "--signer", "main", "--version", "1.4.0", "by-file"}).status, 0);
  std::vector<std::string> manifest = {"manifest", "--signer", "main", "--version", "1.4.0"};
  const auto options = token_key(main_uri);
  manifest.insert(manifest.end(), options.begin(), options.end());
  manifest.push_back("by-token");
  const ToolRun signed_manifest = run(manifest);
  ASSERT_EQ(signed_manifest.status, 0) << signed_manifest.err;
  EXPECT_EQ(read(path("by-token/zenk-integrity.json")), read(path("by-file/zenk-integrity.json")));
  EXPECT_EQ(update::verify_install(path("by-token"), update::owner_keys()), update::IntegrityReport{});

  // pubkey and public-keys read the public keys from the token.
  const ToolRun pub = run({"pubkey", "--module", SoftToken::module(), main_uri});
  EXPECT_EQ(pub.out, base64(keys.main.public_key) + "\n");
  const ToolRun ring = run({"public-keys", "--module", SoftToken::module(), main_uri, backup_uri});
  EXPECT_EQ(ring.out, run({"public-keys", main_file, backup_file}).out);
}

// A release signed end to end from the token: the launcher's verification
// mode accepts the installation, and the vault library, through zv, the
// announcement.
TEST_F(TokenTest, ATokenSignedReleasePassesTheLauncherAndTheVault) {
  import(update::testing::test_keys().main, "main", 1);
  const auto options = token_key("pkcs11:token=zenk-main;object=main");
  make_installation("release");
  fs::copy_file(ZENK_TESTING_LAUNCHER, path("release/zenk-browser"),
                fs::copy_options::overwrite_existing);
  std::vector<std::string> manifest = {"manifest", "--signer", "main", "--version", "2.0.0"};
  manifest.insert(manifest.end(), options.begin(), options.end());
  manifest.push_back("release");
  const ToolRun signed_manifest = run(manifest);
  ASSERT_EQ(signed_manifest.status, 0) << signed_manifest.err;
  const ToolRun verified = run({"--zenk-verify-install"}, path("release/zenk-browser"));
  EXPECT_EQ(verified.status, 0) << verified.err;
  EXPECT_EQ(verified.out + verified.err, "");

  write("announcement.json", update::testing::Announcement(5, "2.0.0").download().payload());
  std::vector<std::string> sign = {"sign", "--signer", "main"};
  sign.insert(sign.end(), options.begin(), options.end());
  sign.push_back("announcement.json");
  const ToolRun announcement = run(sign);
  ASSERT_EQ(announcement.status, 0) << announcement.err;
  json::Value request = json::Value::object();
  request.set("op", json::Value::string("upd_check"));
  request.set("state", json::Value::string(""));
  request.set("envelope", json::Value::string(announcement.out));
  request.set("version", json::Value::string("1.2.3"));
  const json::String text = json::to_text(request, json::MemberOrder::kAsInserted);
  const ToolRun checked = run({"--lib", ZENK_TESTING_VAULT, std::string(text.begin(), text.end())}, ZENK_ZV);
  ASSERT_EQ(checked.status, 0) << checked.err;
  auto reply = json::parse(checked.out, json::Duplicates::kRefuse);
  ASSERT_TRUE(reply.has_value()) << checked.out;
  const json::Value* ok = reply->find("ok");
  ASSERT_NE(ok, nullptr) << checked.out;
  EXPECT_EQ(json::to_text(*ok, json::MemberOrder::kAsInserted), "true") << checked.out;
}

// With a key ring of owner keys built in, a token key signs only for the
// role whose key it is.
TEST_F(TokenTest, ATokenKeySignsOnlyForItsRoleInTheKeyRing) {
  const auto& keys = update::testing::test_keys();
  import(keys.main, "main", 1);
  import(keys.other, "other", 2);
  const ToolRun rotation = run({"key-update", "--key", import(keys.backup, "backup", 3), "--seq", "1",
                                base64(keys.other.public_key)});
  write("rotation.json", rotation.out);
  const std::string not_main = "zenk-sign: the token key " + base64(keys.other.public_key) +
                               " is not the main key " + base64(keys.main.public_key) +
                               " of the owner key ring\n";
  const struct {
    std::vector<std::string> command;
    std::string uri;
    std::string error;  // empty: signs
  } cases[] = {
      {{"sign", "--signer", "main", payload_}, "pkcs11:object=main", ""},
      {{"sign", "--signer", "main", payload_}, "pkcs11:object=other", not_main},
      {{"manifest", "--signer", "main", "--version", "2.0.0", "install"}, "pkcs11:object=other", not_main},
      {{"sign", "--signer", "backup", payload_}, "pkcs11:object=main",
       "zenk-sign: the token key " + base64(keys.main.public_key) + " is not the backup key " +
           base64(keys.backup.public_key) + " of the owner key ring\n"},
      {{"key-update", "--seq", "2", base64(keys.rotated.public_key)}, "pkcs11:object=main",
       "zenk-sign: the token key " + base64(keys.main.public_key) + " is not the backup key " +
           base64(keys.backup.public_key) + " of the owner key ring\n"},
      // A key update makes the key it announces the main key.
      {{"sign", "--signer", "main", "--key-update", "rotation.json", payload_}, "pkcs11:object=other", ""},
  };
  make_installation("install");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command[0] + " " + c.uri);
    std::vector<std::string> args = c.command;
    const auto options = token_key(c.uri);
    args.insert(args.begin() + 1, options.begin(), options.end());
    const ToolRun r = run(args, ZENK_SIGN_TESTING_EXE);
    EXPECT_EQ(r.err, c.error);
    EXPECT_EQ(r.status, c.error.empty() ? 0 : 1);
    if (!c.error.empty()) {
      EXPECT_EQ(r.out, "");
    }
  }
  EXPECT_FALSE(fs::exists(path("install/zenk-integrity.json")));
}

// A key that wants a login of its own for each signature signs after one.
TEST_F(TokenTest, AKeyThatAlwaysAuthenticatesSigns) {
  const std::string file = import(update::testing::test_keys().main, "main", 1, true);
  std::vector<std::string> args = {"sign", "--signer", "main"};
  const auto options = token_key("pkcs11:object=main");
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(payload_);
  const ToolRun token = run(args);
  EXPECT_EQ(token.status, 0);
  EXPECT_EQ(token.err, "");
  EXPECT_EQ(token.out, run({"sign", "--key", file, "--signer", "main", payload_}).out);
}

// Each PIN source, a wrong PIN from it, and none without a terminal.
TEST_F(TokenTest, PinSources) {
  import(update::testing::test_keys().main, "main", 1);
  write("pin-crlf", "1234\r\n");
  write("pin-bare", "1234");
  write("pin-wrong", "4321\n");
  write("pin-two-lines", "1234\n\n");
  const std::string module = SoftToken::module();
  const std::string uri = "pkcs11:object=main";
  ::setenv("ZENK_TEST_PIN", testing::kPin, 1);
  ::setenv("ZENK_TEST_WRONG_PIN", "12345", 1);
  ::unsetenv("ZENK_TEST_NO_PIN");
  struct Case {
    std::vector<std::string> options;
    std::string key;
    std::string error;  // empty: signs
  };
  const std::vector<Case> cases = {
      {{"--pin-file", pin_file_}, uri, ""},
      {{"--pin-file", "pin-crlf"}, uri, ""},
      {{"--pin-file", "pin-bare"}, uri, ""},
      {{"--pin-env", "ZENK_TEST_PIN"}, uri, ""},
      {{}, uri + "?pin-source=file:" + pin_file_, ""},
      {{}, uri + "?pin-source=file://" + pin_file_ + "&module-path=" + module, ""},
      {{"--pin-file", "pin-wrong"}, uri, "wrong PIN"},
      {{"--pin-file", "pin-two-lines"}, uri, "wrong PIN"},
      {{"--pin-env", "ZENK_TEST_WRONG_PIN"}, uri, "wrong PIN"},
      {{"--pin-env", "ZENK_TEST_NO_PIN"}, uri, "cannot read the PIN: the variable ZENK_TEST_NO_PIN is not set"},
      {{"--pin-file", "no-such-file"}, uri, "cannot read the PIN: no-such-file: No such file or directory (os error 2)"},
      {{"--pin-env", "ZENK_TEST_PIN"}, uri + "?pin-source=file:pin", "give one PIN source: --pin-file, --pin-env or the URI's pin-source"},
      {{}, uri + "?pin-value=1234", "PKCS#11 URI: pin-value is refused: a PIN never goes on the command line (use pin-source, --pin-file, --pin-env or the prompt)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " " + (c.options.empty() ? "" : c.options[1]));
    std::vector<std::string> args = {"sign", "--signer", "main", "--key", c.key};
    if (c.key.find("module-path") == std::string::npos) args.insert(args.end(), {"--module", module});
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(payload_);
    const ToolRun r = run(args);
    if (c.error.empty()) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(update::open_trusted(r.out, update::owner_keys(), std::nullopt).has_value());
    } else {
      EXPECT_NE(r.status, 0);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "zenk-sign: " + c.error + "\n");
    }
  }
  // Without a PIN source the terminal is asked; without a terminal the
  // command fails at once instead of waiting for an answer.
  const ToolRun detached =
      run({"sign", "--signer", "main", "--key", uri, "--module", module, payload_}, ZENK_SIGN_EXE,
          /*no_terminal=*/true);
  EXPECT_EQ(detached.status, 1);
  EXPECT_EQ(detached.out, "");
  EXPECT_EQ(detached.err,
            "zenk-sign: the token needs a PIN and there is no terminal to ask for it (give "
            "--pin-file, --pin-env or the URI's pin-source)\n");
}

constexpr std::string_view kPrompt = "PIN of token \"zenk-main\": ";

// The prompt on a real terminal: what is typed there never shows, and
// however zenk-sign ends (the PIN answered, a key that signals it, a signal
// from the session), the terminal echoes again afterwards. A signal ignored
// from the start stays ignored.
TEST_F(TokenTest, ThePromptHidesThePinAndGivesTheTerminalBack) {
  import(update::testing::test_keys().main, "main", 1);
  struct Case {
    const char* what;
    std::vector<int> ignored;  // from the start
    int sent;                  // sent to zenk-sign once the prompt shows; 0: none
    std::string typed;         // then typed
    int exit_code;             // when it exits
    int ended_by;              // when a signal ends it; 0: it exits
    std::string error;         // its standard error
    std::string shown;         // what the terminal shows after the prompt
  };
  const std::vector<Case> cases = {
      {"the right PIN", {}, 0, "1234\r", 0, 0, "", "\r\n"},
      {"a wrong PIN", {}, 0, "4321\r", 1, 0, "zenk-sign: wrong PIN\n", "\r\n"},
      {"Ctrl-C", {}, 0, "\x03", 0, SIGINT, "", ""},
      {"Ctrl-\\", {}, 0, "\x1c", 0, SIGQUIT, "", ""},
      {"the session ends", {}, SIGHUP, "", 0, SIGHUP, "", ""},
      {"a kill", {}, SIGTERM, "", 0, SIGTERM, "", ""},
      // Started by nohup: the session's end leaves it waiting for the PIN.
      {"the session ends, SIGHUP ignored", {SIGHUP}, SIGHUP, "1234\r", 0, 0, "", "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalRun terminal = run_on_terminal(c.ignored);
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.shows(kPrompt)) << terminal.screen();
    EXPECT_EQ(terminal.echo(), false);
    if (c.sent != 0) {
      ASSERT_EQ(::kill(terminal.job(), c.sent), 0);
    }
    ASSERT_TRUE(terminal.type(c.typed));
    const std::optional<int> status = terminal.wait();
    ASSERT_TRUE(status.has_value()) << terminal.screen();
    if (c.ended_by != 0) {
      EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.ended_by) << *status;
    } else {
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == c.exit_code) << *status;
    }
    EXPECT_EQ(terminal.echo(), true);
    EXPECT_EQ(terminal.screen(), std::string(kPrompt) + c.shown);
    EXPECT_EQ(read(path("err")), c.error);
    if (c.exit_code == 0 && c.ended_by == 0) {
      EXPECT_TRUE(
          update::open_trusted(read(path("out")), update::owner_keys(), std::nullopt).has_value());
    } else {
      EXPECT_EQ(read(path("out")), "");
    }
  }
}

// Ctrl-Z at the prompt: while zenk-sign is stopped the terminal echoes;
// continued, it asks again with echo off, and the PIN typed then signs.
TEST_F(TokenTest, ThePromptStopsWithTheTerminalBackAndAsksAgain) {
  import(update::testing::test_keys().main, "main", 1);
  TerminalRun terminal = run_on_terminal({});
  ASSERT_TRUE(terminal.started());
  ASSERT_TRUE(terminal.shows(kPrompt)) << terminal.screen();
  ASSERT_TRUE(terminal.type("\x1a"));
  ASSERT_TRUE(terminal.stopped());
  ASSERT_EQ(terminal.echo(), true);
  ASSERT_EQ(::kill(terminal.job(), SIGCONT), 0);
  ASSERT_TRUE(terminal.shows(kPrompt, 2)) << terminal.screen();
  EXPECT_EQ(terminal.echo(), false);
  ASSERT_TRUE(terminal.type("1234\r"));
  const std::optional<int> status = terminal.wait();
  ASSERT_TRUE(status.has_value()) << terminal.screen();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
      << *status << " " << read(path("err"));
  EXPECT_EQ(terminal.echo(), true);
  EXPECT_EQ(terminal.screen(), std::string(kPrompt) + std::string(kPrompt) + "\r\n");
  EXPECT_TRUE(
      update::open_trusted(read(path("out")), update::owner_keys(), std::nullopt).has_value());
}

// Several keys: a selection must name exactly one, and a private key whose
// public key object belongs to another key can never sign anything.
TEST_F(TokenTest, AWrongSelectionNeverProducesOutput) {
  const auto& keys = update::testing::test_keys();
  ASSERT_TRUE(token_.generate_with_opensc("main", 1));
  ASSERT_TRUE(token_.generate_with_opensc("backup", 2));
  ASSERT_TRUE(token_.import_key("mixed", 3, keys.other.secret_key.span().first(32),
                                keys.main.public_key));
  const std::string module = SoftToken::module();
  struct Case {
    std::string uri;
    std::string error;  // empty: signs
  };
  const std::vector<Case> cases = {
      {"pkcs11:object=main", ""},
      {"PKCS11:id=%02", ""},
      {"pkcs11:token=zenk-main", "no such key: 3 private keys matched; name one with object= or id="},
      {"pkcs11:object=main;id=%02", "no such key: 0 private keys matched"},
      {"pkcs11:object=none", "no such key: 0 private keys matched"},
      {"pkcs11:token=other;object=main", "no such token: 0 tokens matched"},
      {"pkcs11:object=mixed",
       "the signature made by token key \"mixed\" (id 03) does not verify under the public key " +
           base64(keys.main.public_key) + " expected for it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    std::vector<std::string> args = {"manifest", "--signer", "main", "--version", "1.4.0"};
    const auto options = token_key(c.uri);
    args.insert(args.end(), options.begin(), options.end());
    fs::remove_all(path("install"));
    make_installation("install");
    args.push_back("install");
    const ToolRun r = run(args);
    if (c.error.empty()) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(fs::exists(path("install/zenk-integrity.json")));
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "zenk-sign: " + c.error + "\n");
      EXPECT_FALSE(fs::exists(path("install/zenk-integrity.json")));
    }
  }
}

// A key pair made inside the token: listed with its address, exported into
// the owner key file, signing verifiably; its label and id stay unique.
TEST_F(TokenTest, KeygenInTheTokenListAndExport) {
  const std::string module = SoftToken::module();
  auto keygen = [&](const std::string& uri) {
    return run({"keygen", "--module", module, "--pin-file", pin_file_, uri});
  };
  const ToolRun main = keygen("pkcs11:token=zenk-main;object=main;id=%01");
  const ToolRun backup = keygen("pkcs11:token=zenk-main;object=backup%20key;id=%02");
  ASSERT_EQ(main.status, 0) << main.err;
  ASSERT_EQ(backup.status, 0) << backup.err;
  const std::string main_key = main.out.substr(0, main.out.size() - 1);
  const std::string backup_key = backup.out.substr(0, backup.out.size() - 1);
  EXPECT_EQ(keygen("pkcs11:token=zenk-main;object=main;id=%09").err,
            "zenk-sign: the token already holds a key with that label or id\n");
  EXPECT_EQ(keygen("pkcs11:token=zenk-main;object=other;id=%02").err,
            "zenk-sign: the token already holds a key with that label or id\n");

  const ToolRun listed = run({"list-keys", "--module", module, "pkcs11:"});
  EXPECT_EQ(listed.out, "pkcs11:token=zenk-main;object=main;id=%01 " + main_key + "\n" +
                            "pkcs11:token=zenk-main;object=backup%20key;id=%02 " + backup_key + "\n");

  const ToolRun ring = run({"public-keys", "--module", module, "pkcs11:id=%01", "pkcs11:id=%02"});
  ASSERT_EQ(ring.status, 0) << ring.err;
  auto owner = update::parse_owner_keys(ring.out, std::nullopt);
  ASSERT_TRUE(owner.has_value());
  EXPECT_EQ(base64(owner->main), main_key);

  // The listed address selects the key: a release signed with it opens
  // under the exported key ring.
  std::vector<std::string> args = {"sign", "--signer", "backup"};
  const auto options = token_key("pkcs11:token=zenk-main;object=backup%20key;id=%02");
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(payload_);
  const ToolRun signed_release = run(args);
  ASSERT_EQ(signed_release.status, 0) << signed_release.err;
  EXPECT_TRUE(update::open_trusted(signed_release.out, *owner, std::nullopt).has_value());
}

// What goes wrong with the module itself is an error value, never a crash.
TEST_F(TokenTest, ModuleFailures) {
  const struct {
    std::vector<std::string> options;
    std::string error;
  } cases[] = {
      {{}, "a token key needs its PKCS#11 module: give --module or the URI's module-path"},
      {{"--module", "libsofthsm2.so"}, "the PKCS#11 module must be given by its full path: libsofthsm2.so"},
      {{"--module", path("release.json")}, "cannot load the PKCS#11 module: "},
      {{"--module", ZENK_NOT_A_MODULE}, std::string("not a PKCS#11 module: ") + ZENK_NOT_A_MODULE + " has no C_GetFunctionList"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    std::vector<std::string> args = {"sign", "--signer", "main", "--key", "pkcs11:object=main",
                                     "--pin-file", pin_file_};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(payload_);
    const ToolRun r = run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.substr(0, 11 + c.error.size()), "zenk-sign: " + c.error);
  }
}

}  // namespace
}  // namespace zenk::sign
