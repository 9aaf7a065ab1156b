// zenk-sign run as a process on real files in a temp folder: its key files,
// its outputs, its refusals, and envelopes that the trusted check accepts
// for every signer and across a key rotation.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/codec/base64.h"
#include "common/platform/os_error.h"
#include "testing/core/captured_run.h"
#include "update/trust/envelope.h"
#include "update/trust/owner_keys.h"

namespace zenk::sign {
namespace {

namespace fs = std::filesystem;

// The tool's texts for the OS failures it reports: the system's own
// descriptions, which on Windows come from the system's message table.
#if defined(_WIN32)
const std::string kFileExists = platform::os_error_text(80);  // ERROR_FILE_EXISTS
const std::string kNoSuchFile = platform::os_error_text(2);   // ERROR_FILE_NOT_FOUND
#else
const std::string kFileExists = "File exists (os error 17)";
const std::string kNoSuchFile = "No such file or directory (os error 2)";
#endif

// The diagnostics as the tests compare them. They go through the C
// runtime's standard error, which Windows keeps in text mode (a line feed
// goes out as CR LF, as everywhere in the console); they are compared in
// their POSIX form.
std::string diagnostics(std::string text) {
#if defined(_WIN32)
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
    text.erase(at, 1);
  }
#endif
  return text;
}

struct ToolRun {
  int status;  // 0 on success
  std::string out;
  std::string err;
};

class ZenkSignTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("zenk-sign-test-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  std::string read(const std::string& name) const {
    std::error_code error;
    const auto size = fs::file_size(path(name), error);
    if (error) return {};
    std::string bytes(size, '\0');
    std::ifstream(path(name), std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(size));
    return bytes;
  }

  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }

  // Runs zenk-sign with `args` in the temp folder, capturing both output
  // streams.
  ToolRun run(const std::vector<std::string>& args) const {
    zenk::testing::CapturedRunOptions options;
    options.working_folder = dir_.string();
    const auto run = zenk::testing::run_captured(ZENK_SIGN_EXE, args, "", options);
    EXPECT_TRUE(run.has_value()) << "zenk-sign did not run: " << (run ? 0 : run.error());
    if (!run) return ToolRun{255, "", ""};
    return ToolRun{static_cast<int>(run->exit_code), run->output, diagnostics(run->error)};
  }

  // keygen NAME, returning the printed public key without its line feed.
  std::string keygen(const std::string& name) const {
    const ToolRun r = run({"keygen", name});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.size(), 45u);
    EXPECT_EQ(r.out.back(), '\n');
    return r.out.substr(0, 44);
  }

  static update::PublicKey key_of(const std::string& base64) {
    auto bytes = codec::base64_decode<std::vector<std::uint8_t>>(base64);
    update::PublicKey key{};
    if (bytes && bytes->size() == key.size()) std::copy(bytes->begin(), bytes->end(), key.begin());
    return key;
  }

  fs::path dir_;
};

constexpr std::string_view kRelease = R"({"kind":"release","issued":3,"version":"1.2.3"})";

TEST_F(ZenkSignTest, KeygenWritesAPrivateKeyFileOnceAndPrintsOnlyThePublicKey) {
  const std::string pub = keygen("main.key");
#if !defined(_WIN32)
  // Windows has no mode bits: there the file gets a protected access list
  // with the user alone in it, which only a real Windows account shows.
  EXPECT_EQ(fs::status(path("main.key")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
#endif
  const std::string key_file = read("main.key");
  EXPECT_EQ(key_file.find(pub), std::string::npos);  // the file holds the seed only

  const ToolRun again = run({"keygen", "main.key"});
  EXPECT_NE(again.status, 0);
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(again.err, "zenk-sign: main.key: " + kFileExists + "\n");
  EXPECT_EQ(read("main.key"), key_file);

  const ToolRun shown = run({"pubkey", "main.key"});
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(shown.out, pub + "\n");
  EXPECT_NE(keygen("other.key"), pub);
}

TEST_F(ZenkSignTest, PublicKeysPrintsAKeyFileForTheBuild) {
  const std::string main = keygen("main.key");
  const std::string backup = keygen("backup.key");
  const ToolRun r = run({"public-keys", "main.key", "backup.key"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto keys = update::parse_owner_keys(r.out, std::nullopt);
  ASSERT_TRUE(keys.has_value());
  EXPECT_EQ(keys->main, key_of(main));
  EXPECT_EQ(keys->backup, key_of(backup));
  EXPECT_FALSE(update::has_placeholder(*keys));
  EXPECT_NE(r.out.find("\"_comment\""), std::string::npos);

  EXPECT_NE(run({"public-keys", "main.key", "main.key"}).status, 0);
}

TEST_F(ZenkSignTest, EveryEnvelopeOpensForItsSigner) {
  update::OwnerKeys ring;
  ring.main = key_of(keygen("main.key"));
  ring.backup = key_of(keygen("backup.key"));
  ring.test = key_of(keygen("test.key"));
  // Payload bytes are signed exactly as in the file, blanks and all.
  const std::string payload = std::string("\n ") + std::string(kRelease) + "\n";
  write("release.json", payload);
  for (const std::string signer : {"main", "backup", "test"}) {
    SCOPED_TRACE(signer);
    const ToolRun r = run({"sign", "--key", signer + ".key", "--signer", signer, "release.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.back(), '\n');
    auto opened = update::open_trusted(r.out, ring, std::nullopt);
    ASSERT_TRUE(opened.has_value()) << opened.error().display_text();
    EXPECT_EQ(opened->signer, signer);
    EXPECT_EQ(opened->main_seq, 0u);
    EXPECT_EQ(opened->payload.find("version")->as_string(), "1.2.3");
    EXPECT_NE(r.out.find("\"payload\":\"" + codec::base64_encode<std::string>(std::span(
                  reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size())) + "\""),
              std::string::npos);
  }
  // A key signing under another signer's name does not open.
  const ToolRun wrong = run({"sign", "--key", "test.key", "--signer", "main", "release.json"});
  ASSERT_EQ(wrong.status, 0);
  EXPECT_EQ(update::open_trusted(wrong.out, ring, std::nullopt).error(),
            update::UpdateError::signature());
}

TEST_F(ZenkSignTest, RotationOpensWithItsKeyUpdateAndRevokesTheOldKey) {
  update::OwnerKeys ring;
  ring.main = key_of(keygen("main.key"));
  ring.backup = key_of(keygen("backup.key"));
  const std::string new_main = keygen("main2.key");
  write("release.json", std::string(kRelease));

  const ToolRun update = run({"key-update", "--key", "backup.key", "--seq", "5", new_main});
  ASSERT_EQ(update.status, 0) << update.err;
  write("key-update.json", update.out);

  const ToolRun signed_new =
      run({"sign", "--signer", "main", "--key-update", "key-update.json", "--key", "main2.key",
           "release.json"});
  ASSERT_EQ(signed_new.status, 0) << signed_new.err;
  auto opened = update::open_trusted(signed_new.out, ring, std::nullopt);
  ASSERT_TRUE(opened.has_value()) << opened.error().display_text();
  EXPECT_EQ(opened->main_seq, 5u);
  EXPECT_EQ(opened->main_key, key_of(new_main));

  // Remembered afterwards, the new key needs no key update.
  const ToolRun plain = run({"sign", "--key", "main2.key", "--signer", "main", "release.json"});
  const update::MainKey remembered{5, std::vector<std::uint8_t>(opened->main_key.begin(),
                                                                opened->main_key.end())};
  EXPECT_TRUE(update::open_trusted(plain.out, ring, remembered).has_value());
  // ... and the embedded main key is refused by name.
  const ToolRun old = run({"sign", "--key", "main.key", "--signer", "main", "release.json"});
  EXPECT_EQ(update::open_trusted(old.out, ring, remembered).error(),
            update::UpdateError::revoked_key());

  // The backup key signs alongside the key update too.
  const ToolRun by_backup = run({"sign", "--key", "backup.key", "--signer", "backup", "--key-update",
                             "key-update.json", "release.json"});
  ASSERT_EQ(by_backup.status, 0) << by_backup.err;
  auto backup_opened = update::open_trusted(by_backup.out, ring, std::nullopt);
  ASSERT_TRUE(backup_opened.has_value());
  EXPECT_EQ(backup_opened->main_seq, 5u);

  // The tool refuses to pair a key update with a main key it does not announce.
  const ToolRun mismatch = run({"sign", "--key", "main.key", "--signer", "main", "--key-update",
                            "key-update.json", "release.json"});
  EXPECT_NE(mismatch.status, 0);
  EXPECT_EQ(mismatch.out, "");
}

TEST_F(ZenkSignTest, RefusesBadCommandLinesAndInputs) {
  keygen("k.key");
  const std::string pub = run({"pubkey", "k.key"}).out.substr(0, 44);
  write("release.json", std::string(kRelease));
  write("text.txt", "release 1.2.3");
  write("broken.key", "{\"format\":\"zenk-sign-key-1\",\"seed\":\"AAAA\"}");
  write("bad-update.json", std::string(kRelease));
  const struct {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"no command", {}},
      {"unknown command", {"verify", "k.key"}},
      {"manifest without --signer and --version", {"manifest", "--key", "k.key"}},
      {"manifest with an unknown signer",
       {"manifest", "--key", "k.key", "--signer", "mian", "--version", "1.2.3", "."}},
      {"keygen without a file", {"keygen"}},
      {"keygen with two files", {"keygen", "a.key", "b.key"}},
      {"pubkey of a missing file", {"pubkey", "missing.key"}},
      {"pubkey of a broken key file", {"pubkey", "broken.key"}},
      {"pubkey of a payload", {"pubkey", "release.json"}},
      {"sign without --signer", {"sign", "--key", "k.key", "release.json"}},
      {"sign with an unknown signer", {"sign", "--key", "k.key", "--signer", "Main", "release.json"}},
      {"sign with an unknown option",
       {"sign", "--key", "k.key", "--signer", "main", "--seed", "x", "release.json"}},
      {"sign with an option twice",
       {"sign", "--key", "k.key", "--key", "k.key", "--signer", "main", "release.json"}},
      {"sign a text that is not JSON", {"sign", "--key", "k.key", "--signer", "main", "text.txt"}},
      {"sign with a key update that is none",
       {"sign", "--key", "k.key", "--signer", "main", "--key-update", "bad-update.json",
        "release.json"}},
      {"sign a missing payload", {"sign", "--key", "k.key", "--signer", "main", "missing.json"}},
      {"key-update with seq 0", {"key-update", "--key", "k.key", "--seq", "0", pub}},
      {"key-update with seq -1", {"key-update", "--key", "k.key", "--seq", "-1", pub}},
      {"key-update with seq 2^64", {"key-update", "--key", "k.key", "--seq", "18446744073709551616", pub}},
      {"key-update with a short key", {"key-update", "--key", "k.key", "--seq", "1", "AAAA"}},
      {"key-update naming the backup key itself", {"key-update", "--key", "k.key", "--seq", "1", pub}},
      {"key-update without --seq", {"key-update", "--key", "k.key", pub}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun r = run(c.args);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("zenk-sign: ")) << r.err;
  }
  EXPECT_EQ(run({"pubkey", "missing.key"}).err, "zenk-sign: missing.key: " + kNoSuchFile + "\n");
}

TEST_F(ZenkSignTest, SecretKeysNeverReachAnyOutput) {
  keygen("k.key");
  const std::string key_file = read("k.key");
  const std::string seed = key_file.substr(key_file.find("\"seed\":\"") + 8, 44);
  write("release.json", std::string(kRelease));
  const ToolRun runs[] = {
      run({"pubkey", "k.key"}),
      run({"sign", "--key", "k.key", "--signer", "backup", "release.json"}),
      run({"sign", "--key", "k.key", "--signer", "bad", "release.json"}),
      run({"key-update", "--key", "k.key", "--seq", "1", run({"pubkey", "k.key"}).out.substr(0, 44)}),
  };
  for (const ToolRun& r : runs) {
    EXPECT_EQ(r.out.find(seed), std::string::npos);
    EXPECT_EQ(r.err.find(seed), std::string::npos);
  }
}

}  // namespace
}  // namespace zenk::sign
