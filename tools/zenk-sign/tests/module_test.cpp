// zenk-sign against the test module (tests/test_module.cpp), a token that
// builds on every target: on Windows, where no packaged token exists, this
// is what runs the Windows zenk-sign against a PKCS#11 module. The module's
// faults are the failures of real tokens that SoftHSM cannot produce.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/codec/base64.h"
#include "common/crypto/ed25519_sign.h"
#include "testing/core/captured_run.h"
#include "testing/support/temp_home.h"
#include "tools/zenk-sign/key_file.h"
#if defined(_WIN32)
#include "tools/zenk-sign/tests/console_run.h"
#endif

namespace zenk::sign {
namespace {

// The module's full path as the program under test sees it (Wine shows
// the build machine's root as drive Z:).
std::string module_path() {
  std::string path = ZENK_TEST_MODULE;
#if defined(_WIN32)
  if (path.starts_with("/")) {
    path = "Z:" + path;
    for (char& c : path) c = c == '/' ? '\\' : c;
  }
#endif
  return path;
}

crypto::Ed25519KeyPair module_key(std::uint8_t seed_byte) {
  std::vector<std::uint8_t> seed(32, seed_byte);
  return *crypto::ed25519_keypair_from_seed(seed);
}

std::string read(const std::string& file) {
  std::stringstream text;
  text << std::ifstream(file, std::ios::binary).rdbuf();
  return text.str();
}

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

class ModuleTest : public zenk::testing::TempFolderTest {
 protected:
  // Runs zenk-sign with the module's fault `fault` (none when empty) and
  // without a terminal.
  ToolRun run(const std::vector<std::string>& args, const std::string& fault = "") const {
    zenk::testing::CapturedRunOptions options;
    options.working_folder = dir_.string();
    options.environment = {{"ZENK_TEST_PIN", "1234"},
                           {"ZENK_TEST_NO_PIN", std::nullopt},
                           {"ZENK_TEST_MODULE_FAULT", fault}};
    options.no_terminal = true;
    auto r = zenk::testing::run_captured(ZENK_SIGN_EXE, args, "", options);
    EXPECT_TRUE(r.has_value());
    if (!r) return {255, "", ""};
    std::string err = r->error;
    for (std::size_t at = err.find("\r\n"); at != std::string::npos; at = err.find("\r\n", at)) {
      err.erase(at, 1);
    }
    return {static_cast<int>(r->exit_code), r->output, err};
  }
};

TEST_F(ModuleTest, SignsSelectsAndRefusesThroughTheModule) {
  const std::string payload = write("release.json", R"({"kind":"release","issued":3,"version":"1.2.3"})");
  const std::string key_file = path("main.key");
  ASSERT_TRUE(write_key_file(key_file, module_key(0x11)).has_value());
  const std::string by_file = run({"sign", "--key", key_file, "--signer", "main", payload}).out;
  ASSERT_FALSE(by_file.empty());
  write("wrong-pin", "4321\n");

  const struct {
    std::string uri;
    std::vector<std::string> pin;
    std::string error;  // empty: the key file's bytes
  } cases[] = {
      {"pkcs11:token=zenk-test;object=main", {"--pin-env", "ZENK_TEST_PIN"}, ""},
      {"pkcs11:id=%01", {"--pin-env", "ZENK_TEST_PIN"}, ""},
      {"pkcs11:object=main", {"--pin-file", "wrong-pin"}, "wrong PIN"},
      {"pkcs11:token=zenk-test", {"--pin-env", "ZENK_TEST_PIN"},
       "no such key: 2 private keys matched; name one with object= or id="},
      {"pkcs11:token=other", {"--pin-env", "ZENK_TEST_PIN"}, "no such token: 0 tokens matched"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    std::vector<std::string> args = {"sign", "--key", c.uri, "--module", module_path(), "--signer", "main"};
    args.insert(args.end(), c.pin.begin(), c.pin.end());
    args.push_back(payload);
    const ToolRun r = run(args);
    if (c.error.empty()) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, by_file);
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "zenk-sign: " + c.error + "\n");
    }
  }

  const ToolRun listed = run({"list-keys", "--module", module_path(), "pkcs11:"});
  EXPECT_EQ(listed.out,
            "pkcs11:token=zenk-test;object=main;id=%01 " +
                codec::base64_encode<std::string>(module_key(0x11).public_key) + "\n" +
                "pkcs11:token=zenk-test;object=second;id=%02 " +
                codec::base64_encode<std::string>(module_key(0x22).public_key) + "\n");
}

// Each fault of a real token through the real program: its error, and no
// envelope on standard output and no manifest in the installation unless it
// signed. No run has a terminal, so a prompt would be the no-terminal error
// rather than a wait.
TEST_F(ModuleTest, TokenFaultsGiveTheirErrorAndNoOutput) {
  const std::string payload = write("release.json", R"({"kind":"release","issued":3,"version":"1.2.3"})");
  const auto make_installation = [&](const std::string& name) {
    std::filesystem::remove_all(path(name));
    for (const char* file : {"zenk-browser", "engine/zenk.exe"}) write(name + "/" + file, file);
  };
  const std::string key_file = path("main.key");
  ASSERT_TRUE(write_key_file(key_file, module_key(0x11)).has_value());
  const ToolRun by_file = run({"sign", "--key", key_file, "--signer", "main", payload});
  ASSERT_EQ(by_file.status, 0) << by_file.err;
  make_installation("by-file");
  ASSERT_EQ(
      run({"manifest", "--key", key_file, "--signer", "main", "--version", "1.4.0", "by-file"}).status,
      0);
  const std::string manifest = read(path("by-file/zenk-integrity.json"));

  const std::vector<std::string> sign = {"sign", "--signer", "main", payload};
  const std::vector<std::string> make_manifest = {"manifest", "--signer", "main", "--version", "1.4.0",
                                                  "install"};
  const std::vector<std::string> pin = {"--pin-env", "ZENK_TEST_PIN"};
  const std::vector<std::string> unset_pin = {"--pin-env", "ZENK_TEST_NO_PIN"};
  const std::string locked = "the token's PIN is locked";
  const std::string no_mechanism = "the token does not support the Ed25519 mechanism";
  const std::string not_ed25519 = "the key is not an Ed25519 key: token key \"main\" (id 01)";
  const std::string not_verified =
      "the signature made by token key \"main\" (id 01) does not verify under the public key " +
      codec::base64_encode<std::string>(module_key(0x11).public_key) + " expected for it";
  const struct {
    std::string fault;
    std::vector<std::string> command;
    std::vector<std::string> pin;
    int status;
    std::string error;  // empty: signs as the key file does
  } cases[] = {
      // Without the fault the same command needs a PIN and has nowhere to ask.
      {"", sign, {}, 1,
       "the token needs a PIN and there is no terminal to ask for it (give --pin-file, --pin-env "
       "or the URI's pin-source)"},
      // A PIN pad: the login takes no PIN, and none is asked for or read.
      {"protected-path", sign, {}, 0, ""},
      {"protected-path", make_manifest, unset_pin, 0, ""},
      {"pin-locked", sign, pin, 1, locked},
      // No PIN is read for a token that says it is locked, nor for one that
      // cannot sign with Ed25519.
      {"pin-locked-flag", make_manifest, unset_pin, 1, locked},
      {"no-eddsa", make_manifest, unset_pin, 1, no_mechanism},
      {"eddsa-refused", sign, pin, 1, no_mechanism},
      {"ed448-oid", sign, pin, 1, not_ed25519},
      {"ed448-name", make_manifest, pin, 1, not_ed25519},
      {"ed448-public-only", sign, pin, 1, not_ed25519},
      {"flipped-signature", make_manifest, pin, 1, not_verified},
      {"other-key", sign, pin, 1, not_verified},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.fault.empty() ? "no fault" : c.fault) + " " + c.command[0]);
    make_installation("install");
    std::vector<std::string> args = {c.command[0], "--key", "pkcs11:object=main", "--module",
                                     module_path()};
    args.insert(args.end(), c.pin.begin(), c.pin.end());
    args.insert(args.end(), c.command.begin() + 1, c.command.end());
    const ToolRun r = run(args, c.fault);
    EXPECT_EQ(r.status, c.status);
    if (c.error.empty()) {
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out, c.command == sign ? by_file.out : "install/zenk-integrity.json\n");
      if (c.command == make_manifest) {
        EXPECT_EQ(read(path("install/zenk-integrity.json")), manifest);
      }
    } else {
      EXPECT_EQ(r.err, "zenk-sign: " + c.error + "\n");
      EXPECT_EQ(r.out, "");
      EXPECT_FALSE(std::filesystem::exists(path("install/zenk-integrity.json")));
    }
  }
}

#if defined(_WIN32)
// The prompt on a console, which the shell that started zenk-sign shares:
// the PIN typed there signs, or fails as a wrong PIN, and never shows; and
// after Ctrl-C the console echoes again.
TEST_F(ModuleTest, ThePromptHidesThePinAndGivesTheConsoleBack) {
  const std::string payload =
      write("release.json", R"({"kind":"release","issued":3,"version":"1.2.3"})");
  const std::string key_file = path("main.key");
  ASSERT_TRUE(write_key_file(key_file, module_key(0x11)).has_value());
  const ToolRun by_file = run({"sign", "--key", key_file, "--signer", "main", payload});
  ASSERT_EQ(by_file.status, 0) << by_file.err;
  const std::string prompt = "PIN of token \"zenk-test\":";
  const struct {
    const char* what;
    std::string typed;  // else Ctrl-C
    int status;
    std::string error;
  } cases[] = {
      {"the right PIN", "1234\r", 0, ""},
      {"a wrong PIN", "4321\r", 1, "zenk-sign: wrong PIN\r\n"},
      // The process ends by the console's default handling: its exit code
      // and whether the read failed first differ between systems.
      {"Ctrl-C", "", -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ConsoleRun console(
        ZENK_SIGN_EXE,
        {"sign", "--key", "pkcs11:object=main", "--module", module_path(), "--signer", "main",
         payload},
        {.working_folder = dir_.string(), .output_file = path("out"), .error_file = path("err")});
    ASSERT_TRUE(console.started());
    ASSERT_TRUE(console.shows(prompt)) << console.screen();
    EXPECT_EQ(console.echo(), false);
    ASSERT_TRUE(c.typed.empty() ? console.control_c() : console.type(c.typed));
    const std::optional<DWORD> status = console.wait();
    ASSERT_TRUE(status.has_value()) << console.screen();
    EXPECT_EQ(console.echo(), true);
    EXPECT_EQ(console.screen(), prompt + "\n");
    if (c.status < 0) {
      EXPECT_EQ(read(path("out")), "");
      continue;
    }
    EXPECT_EQ(*status, static_cast<DWORD>(c.status));
    EXPECT_EQ(read(path("err")), c.error);
    EXPECT_EQ(read(path("out")), c.status == 0 ? by_file.out : "");
  }
}
#endif

}  // namespace
}  // namespace zenk::sign
