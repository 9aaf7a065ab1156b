/*
 * Builds a signed installation for each test, runs programs against it and reads back what they
 * left on disk. SetUp points the environment at the test's own folders before it makes the
 * installation; stage_update then lays out an installer, a release and a signed pending.json for a
 * later run. The engine and the update workers can outlive that run, so engine_calls and
 * wait_for_workers poll for their traces instead of looking once.
 */
#include "launcher/tests/launcher_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/codec/hex.h"
#include "common/crypto/sha256.h"
#include "common/json/value.h"
#include "common/json/writer.h"
#include "common/platform/env.h"
#include "common/platform/os_error.h"
#include "common/platform/path.h"
#include "common/platform/process.h"
#include "testing/core/answered_run.h"
#include "testing/core/eventually.h"
#include "tools/zenk-sign/envelope_writer.h"
#include "tools/zenk-sign/key_file.h"
#include "tools/zenk-sign/manifest_writer.h"

namespace zenk::launcher::testing {
namespace fs = std::filesystem;

std::string program_name(std::string_view base) {
  return std::string(base) + std::string(platform::kExecutableSuffix);
}

// Only on Windows is the text changed; elsewhere a backslash is an ordinary file name character
// and stays.
std::string generic_separators(std::string text) {
#if defined(_WIN32)
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
#endif
  return text;
}

std::string os_error(int code) { return platform::os_error_text(code); }

ScopedEnvironment::~ScopedEnvironment() {
  // A null saved value means the variable was not set before, so it is removed rather than left
  // empty.
  for (const auto& [name, value] : saved_) {
    if (value) {
      platform::set_env(name.c_str(), *value);
    } else {
      platform::unset_env(name.c_str());
    }
  }
}

void ScopedEnvironment::save(const std::string& name) {
  // The first save wins: after set("A", "1") and set("A", "2") the destructor still restores what
  // A held before both.
  if (saved_.contains(name)) return;
  saved_[name] = platform::get_env(name.c_str());
}

void ScopedEnvironment::set(const std::string& name, const std::string& value) {
  save(name);
  platform::set_env(name.c_str(), value);
}

void ScopedEnvironment::unset(const std::string& name) {
  save(name);
  platform::unset_env(name.c_str());
}

crypto::Ed25519KeyPair test_key(std::string_view file_name) {
  auto key = sign::read_key_file(std::string(ZENK_TEST_KEYS_DIR) + "/" + std::string(file_name));
  EXPECT_TRUE(key.has_value()) << file_name;
  return std::move(*key);
}

// A file that cannot be opened reads as empty text, which lets engine_calls poll for a record that
// does not exist yet.
std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_text(const std::string& path, std::string_view text) {
  fs::create_directories(fs::path(path).parent_path());
  fs::remove(path);  // never write through a link into a shared file
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string sha256_hex(const std::string& path) {
  const std::string bytes = read_text(path);
  const auto digest = crypto::sha256(sign::as_bytes(bytes));
  EXPECT_TRUE(digest.has_value());
  return codec::hex_encode(*digest);
}

void LauncherTest::SetUp() {
  fs::create_directories(local());
  fs::create_directories(temp());
  env_.set("LOCALAPPDATA", local());
  env_.set("TMPDIR", temp());
#if defined(_WIN32)
  // GetTempPathW's sources.
  env_.set("TMP", temp());
  env_.set("TEMP", temp());
#endif
  // Values inherited from the shell that runs the tests would otherwise be passed on to the
  // programs under test.
  env_.unset("ZENK_ENGINE");
  env_.unset("ZENK_PROFILE");
  env_.set("ZENK_FAKE_ENGINE_RECORD", "ZENK_PROFILE,LOCALAPPDATA");
  make_installation(install());
}

std::string LauncherTest::place_program(const std::string& program, std::string_view name,
                                        const std::string& folder) const {
  // A copy of its own, never a link: tests change, truncate and chmod these
  // files, and the installer overwrites them.
  fs::create_directories(folder);
  const std::string target = folder + "/" + std::string(name);
  fs::remove(target);
  fs::copy_file(program, target);
  // copy_file carries over the source's mode; the owner's rights are added so that a copy of a
  // read-only program can still be changed and run.
  fs::permissions(target, fs::perms::owner_all, fs::perm_options::add);
  return target;
}

std::string LauncherTest::place_engine(const std::string& folder, std::string_view name) const {
  return place_program(::zenk::testing::fake_engine_program(), name, folder);
}

// Signing comes last because the manifest is written from the folder, which by then must hold the
// launcher and the engine.
void LauncherTest::make_installation(const std::string& folder, const std::string& version,
                                     std::string_view engine_name) const {
  place_program(ZENK_TEST_LAUNCHER, program_name("zenk-browser"), folder);
  place_engine(folder + "/engine", engine_name);
  sign_manifest(folder, version);
}

void LauncherTest::sign_manifest(const std::string& folder, const std::string& version) const {
  auto written = sign::write_manifest(folder, test_key("test-test.key"), "test", version);
  ASSERT_TRUE(written.has_value()) << written.error();
}

// Both streams go to fixed files under root(), which the next run overwrites. The result holds
// copies of their text, so earlier results stay valid, but two runs of one test must not overlap.
RunResult LauncherTest::run(const std::vector<std::string>& args, const std::string& program) {
  const std::string out = root() + "/run.out";
  const std::string err = root() + "/run.err";
#if defined(_WIN32)
  // The standard handles go to files, so the run ends with the launcher
  // (not with the engine or update worker it leaves holding them); its
  // message boxes are answered and reported in the POSIX form.
  zenk::testing::CapturedRunOptions options;
  options.output_file = out;
  options.error_file = err;
  options.limit = run_limit_;
  RunResult result;
  auto run = ::zenk::testing::run_answering_boxes(program.empty() ? launcher() : program, args, "",
                                                  options, root());
  EXPECT_TRUE(run.has_value()) << (run ? 0 : run.error());
  if (!run) return result;
  result.exit_code = static_cast<int>(run->exit_code);
  result.out = generic_separators(read_text(out));
  result.err = generic_separators(read_text(err) + run->error);
  return result;
#else
  // The shell only redirects the standard handles and is replaced by the
  // program; the arguments pass through "$@" untouched.
  std::vector<std::string> sh_args = {
      "-c", "out=$1; err=$2; shift 2; exec \"$0\" \"$@\" >\"$out\" 2>\"$err\"",
      program.empty() ? launcher() : program, out, err};
  // In sh, $0 is the program and $1 and $2 are the two files; after shift 2, "$@" holds just args.
  // For run({"--zenk-verify-install"}) that is the launcher with this one argument. As exec keeps
  // the process id, terminate below reaches the program and not a shell.
  sh_args.insert(sh_args.end(), args.begin(), args.end());
  RunResult result;
  auto process = platform::Process::start("/bin/sh", sh_args);
  EXPECT_TRUE(process.has_value());
  if (!process) return result;
  // A program that hangs fails the test instead of holding up the run.
  const auto ended = process->wait(run_limit_);
  // An error from wait and a wait that ran out both end here, and the caller gets a result without
  // any output.
  if (!ended || !*ended) {
    ADD_FAILURE() << (program.empty() ? launcher() : program) << " did not end within "
                  << run_limit_.count() << " ms";
    (void)process->terminate();
    (void)process->wait();
    return result;
  }
  result.exit_code = static_cast<int>(process->exit_code().value_or(255));
  result.out = read_text(out);
  result.err = read_text(err);
  return result;
#endif
}

// count is the least number of records to wait for, not a limit: a test that compares the size
// also notices extra calls recorded by then. With 0 the first look is enough and there is no wait.
std::vector<::zenk::testing::EngineCall> LauncherTest::engine_calls(std::size_t count,
                                                                    const std::string& engine_path) {
  const std::string path = engine_path.empty() ? engine() : engine_path;
  // A record is complete once its "end" line is there. When the bound
  // passes, the test's comparison shows the records that were there.
  (void)::zenk::testing::eventually([&] {
    const std::string text = read_text(path + ".calls");
    std::size_t ends = 0;
    for (std::size_t at = text.find("end\n"); at != std::string::npos; at = text.find("end\n", at + 1)) {
      ++ends;
    }
    return ends >= count;
  });
  auto calls = ::zenk::testing::read_engine_calls(path);
  for (auto& call : calls) {
    call.program = generic_separators(call.program);
    call.folder = generic_separators(call.folder);
    for (auto& argument : call.arguments) argument = generic_separators(argument);
    for (auto& [name, value] : call.environment) {
      if (value) value = generic_separators(*value);
    }
  }
  return calls;
}

// The hash and size are taken from the installer as it stands now, so the payload stops matching
// once that file changes. The version goes into the JSON unescaped and must hold no quote or
// backslash.
std::string LauncherTest::release_payload(const std::string& version,
                                          const std::string& installer) const {
  return R"({"kind":"release","version":")" + version +
         R"(","url":"https://zenk-browser.example/zenk-setup.exe","sha256":")" +
         sha256_hex(installer) + R"(","size":)" + std::to_string(fs::file_size(installer)) + "}";
}

std::string LauncherTest::signed_envelope(std::string_view payload, std::string_view key_file,
                                          std::string_view signer) const {
  auto envelope = sign::make_envelope(test_key(key_file), signer, sign::as_bytes(payload));
  EXPECT_TRUE(envelope.has_value());
  const json::String text = json::to_text(*envelope, json::MemberOrder::kAsInserted);
  return std::string(text.begin(), text.end());
}

void LauncherTest::write_pending(const std::string& path, const std::string& envelope) const {
  json::Value pending = json::Value::object();
  pending.set("path", json::Value::string(path));
  pending.set("envelope", json::Value::string(envelope));
  const json::String text = json::to_text(pending);
  write_text(update_folder() + "/pending.json", std::string_view(text.data(), text.size()));
}

std::string LauncherTest::stage_update(const std::string& version, const std::string& plan) {
  const std::string installer =
      place_program(ZENK_FAKE_INSTALLER, "zenk-setup.exe", update_folder());
  write_text(installer + ".plan", plan);
  make_installation(installer + ".release", version);
  write_pending(installer, signed_envelope(release_payload(version, installer)));
  return installer;
}

std::optional<std::string> LauncherTest::result_text() const {
  const std::string path = update_folder() + "/result.json";
  // Null tells a test that no result was written, as opposed to an empty file.
  if (!fs::exists(path)) return std::nullopt;
  return read_text(path);
}

bool LauncherTest::wait_for_workers() const {
  std::string seen;
  const bool gone = ::zenk::testing::eventually([&] {
    seen.clear();
    for (const auto& entry : fs::directory_iterator(temp())) {
      const std::string name = entry.path().filename().string();
      // Any file with this prefix counts, including a worker that a test placed in temp() itself,
      // so true means that its copy is gone too.
      if (name.starts_with("zenk-updater-")) seen += " " + name;
    }
    return seen.empty();
  });
  if (!gone) ADD_FAILURE() << "update workers still there after the wait:" << seen;
  return gone;
}

bool LauncherTest::exists(const std::string& path) const { return fs::exists(path); }

bool LauncherTest::wait_until_gone(const std::string& path) const {
  const bool gone = ::zenk::testing::eventually([&] { return !fs::exists(path); });
  if (!gone) ADD_FAILURE() << path << " still there after the wait";
  return gone;
}

}  // namespace zenk::launcher::testing
