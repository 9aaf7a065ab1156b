// zenk-sign against the test module (tests/test_module.cpp), a token that
// builds on every target: on Windows, where no packaged token exists, this
// is what runs the Windows zenk-sign against a PKCS#11 module.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/codec/base64.h"
#include "common/crypto/ed25519_sign.h"
#include "testing/core/captured_run.h"
#include "testing/support/temp_home.h"
#include "tools/zenk-sign/key_file.h"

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

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

class ModuleTest : public zenk::testing::TempFolderTest {
 protected:
  ToolRun run(const std::vector<std::string>& args) const {
    zenk::testing::CapturedRunOptions options;
    options.working_folder = dir_.string();
    options.environment = {{"ZENK_TEST_PIN", "1234"}};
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

}  // namespace
}  // namespace zenk::sign
