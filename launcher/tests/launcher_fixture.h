// A real temporary installation of the test-flavour launcher, with its own
// local application data, temp and profile folders, and helpers to run the
// launcher as a process and to stage updates for it.
#ifndef ZENK_LAUNCHER_TESTS_LAUNCHER_FIXTURE_H_
#define ZENK_LAUNCHER_TESTS_LAUNCHER_FIXTURE_H_

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "common/crypto/ed25519_sign.h"
#include "testing/fake_engine/engine_folder.h"
#include "testing/core/eventually.h"

namespace zenk::launcher::testing {

struct RunResult {
  int exit_code = -1;
  std::string out;  // standard output
  std::string err;  // standard error (where show_error writes)
};

// Sets or unsets environment variables for the test's duration; the
// launcher, and everything it starts, inherits them.
class ScopedEnvironment {
 public:
  ~ScopedEnvironment();
  void set(const std::string& name, const std::string& value);
  void unset(const std::string& name);

 private:
  std::map<std::string, std::optional<std::string>> saved_;
  void save(const std::string& name);
};

// The file name of our program `base` ("zenk-browser.exe" on Windows).
std::string program_name(std::string_view base);

// generic_separators returns `text` with every "\\" turned into "/" on
// Windows (unchanged elsewhere): the launcher's messages and the engine's
// records carry Windows paths, the tests build theirs with "/".
std::string generic_separators(std::string text);

// The system's error text for OS error code `code`, as the launcher shows it.
std::string os_error(int code);

crypto::Ed25519KeyPair test_key(std::string_view file_name);
std::string read_text(const std::string& path);
void write_text(const std::string& path, std::string_view text);
std::string sha256_hex(const std::string& path);

class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // The test's root folder, with "/" between its components on every
  // target (Windows takes "/" too). Whatever the launcher shows or hands
  // the engine comes back the same way (see generic_separators), so tests
  // compare paths as they build them here.
  std::string root() const { return generic_separators(root_.path()); }
  // Folders: the installation, LOCALAPPDATA, the temp folder (TMPDIR; TMP
  // and TEMP on Windows).
  std::string install() const { return root() + "/install"; }
  std::string local() const { return root() + "/local"; }
  std::string temp() const { return root() + "/tmp"; }
  std::string update_folder() const { return local() + "/Zenk Browser/Update"; }
  std::string default_profile() const { return local() + "/ZenkBrowser/Profile"; }
  std::string launcher() const { return install() + "/" + program_name("zenk-browser"); }
  std::string engine() const { return install() + "/engine/zenk.exe"; }

  // make_installation fills `folder` with the launcher, the fake engine as
  // engine/`engine_name` and a manifest of `version` signed "test".
  void make_installation(const std::string& folder, const std::string& version = "1.1.18",
                         std::string_view engine_name = "zenk.exe") const;
  void sign_manifest(const std::string& folder, const std::string& version) const;
  // place_program copies `program` into `folder` as `name`, executable;
  // place_engine places the fake engine.
  std::string place_program(const std::string& program, std::string_view name,
                            const std::string& folder) const;
  std::string place_engine(const std::string& folder, std::string_view name = "zenk.exe") const;

  // run starts `program` (the installed launcher by default) with `args`
  // and waits for it, collecting its output.
  RunResult run(const std::vector<std::string>& args, const std::string& program = {});

  // engine_calls waits until the fake engine at `engine_path` has recorded
  // `count` starts (or 10 s pass) and returns the records.
  std::vector<::zenk::testing::EngineCall> engine_calls(std::size_t count,
                                                        const std::string& engine_path = {});

  // stage_update puts the fake installer into the update folder with
  // `plan` and a release of `version` to install, and writes pending.json
  // naming it with an envelope signed "test". Returns the installer path.
  std::string stage_update(const std::string& version, const std::string& plan = "install 0\n");
  // release_payload is the announcement of the installer at `installer`.
  std::string release_payload(const std::string& version, const std::string& installer) const;
  std::string signed_envelope(std::string_view payload, std::string_view key_file = "test-test.key",
                              std::string_view signer = "test") const;
  void write_pending(const std::string& path, const std::string& envelope) const;

  // The result.json text, or nothing when it was not written.
  std::optional<std::string> result_text() const;

  // wait_for_workers waits up to 20 s until every update worker copy in the
  // temp folder has deleted itself, so nothing runs on after the test.
  bool wait_for_workers() const;

  bool exists(const std::string& path) const;
  // wait_until_gone waits up to 10 s for `path` to disappear.
  bool wait_until_gone(const std::string& path) const;

  ::zenk::testing::EngineFolder root_;
  ScopedEnvironment env_;
  // How long run() waits before it fails the test and ends the program: a
  // bound that only a hang reaches, on a loaded two-core machine too.
  std::chrono::milliseconds run_limit_ = ::zenk::testing::kGenerousWait;
};

}  // namespace zenk::launcher::testing

#endif  // ZENK_LAUNCHER_TESTS_LAUNCHER_FIXTURE_H_
