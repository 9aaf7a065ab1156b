// A stand-in for the staged Inno Setup installer in the launcher's tests.
//
// It takes the switches the launcher passes (/VERYSILENT, /SUPPRESSMSGBOXES,
// /NORESTART, /CURRENTUSER, /CLOSEAPPLICATIONS, /DIR=FOLDER, /LOG=FILE) and
// follows a plan in the file "<own path>.plan" beside it, one line per run:
//
//   install <exit code>    copy the release into /DIR=, then exit with the code
//   keep <exit code>       leave /DIR= as it is, then exit with the code
//   partial <exit code>    copy the release without its manifest
//                          (zenk-integrity.json), create "<own path>.partial"
//                          and wait 60 s for the test to kill it and its
//                          worker, then exit with the code
//   damage <exit code>     write the file "setup-damage.tmp" into /DIR=, which
//                          the release does not list (so no run of it mends
//                          the installation), then install as "install" does
//
// The release is the folder "<own path>.release": its files are copied into
// /DIR= one by one, in ascending order of their relative paths, replacing
// files of the same name. Each file is written under a name of its own beside
// the target and renamed into place (the platform's copy), so a run that is
// killed leaves at worst such a partial file: "<file>.part-<digits>[-<digits>]"
// or "<file>.new-<digits>-<digits>". Like a real installer run again, every run
// that copies first removes those partial files of the files it installs.
// Run N (counted in "<own path>.runs")
// follows line N of the plan; runs past the last line repeat it. Every run
// appends its switches and what it did to the log named by /LOG=. A switch it
// does not know, a missing /DIR= or /LOG=, or a missing plan ends it with 90
// (the log then says why, when /LOG= was given).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "common/platform/command_line.h"
#include "common/platform/executable_path.h"
#include "common/platform/file_operations.h"
#include "common/platform/os_error.h"
#include "common/platform/temp_file_names.h"

namespace fs = std::filesystem;

namespace {

constexpr int kBadCall = 90;

constexpr std::string_view kFlags[] = {"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART",
                                       "/CURRENTUSER", "/CLOSEAPPLICATIONS"};

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The name of the file that the "damage" action leaves in /DIR=.
constexpr std::string_view kDamageName = "setup-damage.tmp";

// True when `name` is a partial file that a killed copy to `file` leaves
// (the platform's temp names: "<file>.part-<digits>[-<digits>]" and
// "<file>.new-<digits>-<digits>").
bool is_partial_of(std::string_view name, std::string_view file) {
  const auto parsed = zenk::platform::parse_temp_file_name(name);
  return parsed && parsed->target == file;
}

// The relative paths of the files below `release`, ascending, and of the
// folders among them (so they are made before the files in them).
struct ReleaseFiles {
  std::vector<fs::path> folders;
  std::vector<fs::path> files;
};

ReleaseFiles list_release(const std::string& release, std::error_code& ec) {
  ReleaseFiles out;
  for (fs::recursive_directory_iterator it(release, ec), end; !ec && it != end; it.increment(ec)) {
    fs::path relative = fs::relative(it->path(), release, ec);
    if (ec) break;
    (it->is_directory(ec) ? out.folders : out.files).push_back(std::move(relative));
  }
  std::sort(out.folders.begin(), out.folders.end());
  std::sort(out.files.begin(), out.files.end());
  return out;
}

// Removes the partial files of `target` that an earlier, killed run left
// beside it. Returns the failure, if any.
std::string remove_partials(const fs::path& target) {
  std::error_code ec;
  const std::string file = target.filename().string();
  for (fs::directory_iterator it(target.parent_path(), ec), end; !ec && it != end;
       it.increment(ec)) {
    if (!is_partial_of(it->path().filename().string(), file)) continue;
    if (auto removed = zenk::platform::delete_file(it->path().string()); !removed) {
      return zenk::platform::os_error_text(removed.error());
    }
  }
  // A folder that is not there yet holds no partial files.
  return ec && ec != std::errc::no_such_file_or_directory ? ec.message() : std::string();
}

// Copies the files of `release` into `dir` as the header says: partial files
// of an earlier run go first, then each file is copied through the
// platform's copy (which replaces on Windows too, where
// std::filesystem::copy refuses to overwrite). Returns the failure, if any.
// With `without_manifest` the release's zenk-integrity.json is left out.
std::string copy_release(const std::string& release, const std::string& dir,
                         bool without_manifest = false) {
  std::error_code ec;
  const ReleaseFiles listed = list_release(release, ec);
  if (ec) return ec.message();
  for (const fs::path& folder : listed.folders) {
    if (auto made = zenk::platform::create_folders((fs::path(dir) / folder).string()); !made) {
      return zenk::platform::os_error_text(made.error());
    }
  }
  for (const fs::path& file : listed.files) {
    if (std::string failure = remove_partials(fs::path(dir) / file); !failure.empty()) {
      return failure;
    }
  }
  for (const fs::path& file : listed.files) {
    if (without_manifest && file == "zenk-integrity.json") continue;
    const fs::path target = fs::path(dir) / file;
    if (auto copied = zenk::platform::copy_file((fs::path(release) / file).string(),
                                                target.string());
        !copied) {
      return zenk::platform::os_error_text(copied.error());
    }
  }
  return {};
}

// Leaves the file that no run of the release mends. Returns the failure, if
// any.
std::string leave_damage(const std::string& dir) {
  std::ofstream out(fs::path(dir) / kDamageName, std::ios::binary | std::ios::trunc);
  out << "left by the installer";
  out.close();
  return out ? std::string() : "cannot write " + std::string(kDamageName);
}

}  // namespace

int main(int raw_argc, char** raw_argv) {
  // On Windows the arguments come from the UTF-16 command line.
  zenk::platform::Utf8Argv arguments(raw_argc, raw_argv);
  const int argc = arguments.argc();
  char** const argv = arguments.argv();
  std::string dir;
  std::string log_path;
  std::string log = "run:";
  std::string problem;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    log += " ";
    log += arg;
    bool known = false;
    for (const auto flag : kFlags) known = known || arg == flag;
    if (arg.starts_with("/DIR=")) {
      dir = arg.substr(5);
    } else if (arg.starts_with("/LOG=")) {
      log_path = arg.substr(5);
    } else if (!known) {
      problem = "unknown switch " + std::string(arg);
    }
  }
  if (dir.empty()) problem = "no /DIR=";
  if (log_path.empty()) problem = "no /LOG=";

  const auto self = zenk::platform::executable_path();
  std::vector<std::string> plan;
  if (self) {
    std::istringstream lines(read_text(*self + ".plan"));
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty()) plan.push_back(line);
    }
  }
  if (plan.empty()) problem = "no plan";

  int exit_code = kBadCall;
  if (problem.empty()) {
    const fs::path runs_file = *self + ".runs";
    const std::string counted = read_text(runs_file);
    const std::size_t run = counted.empty() ? 0 : std::stoul(counted);
    std::ofstream(runs_file, std::ios::trunc | std::ios::binary) << run + 1;
    std::istringstream step(plan[std::min(run, plan.size() - 1)]);
    std::string action;
    step >> action >> exit_code;
    if (action == "install") {
      const std::string failure = copy_release(*self + ".release", dir);
      log += failure.empty() ? "\ninstalled" : "\ncopy failed: " + failure;
    } else if (action == "damage") {
      std::string failure = leave_damage(dir);
      if (failure.empty()) failure = copy_release(*self + ".release", dir);
      log += failure.empty() ? "\ninstalled with damage" : "\ncopy failed: " + failure;
    } else if (action == "partial") {
      const std::string failure = copy_release(*self + ".release", dir, true);
      log += failure.empty() ? "\npartly installed" : "\ncopy failed: " + failure;
      std::ofstream(log_path, std::ios::app | std::ios::binary) << log << "\n";
      log.clear();
      std::ofstream(*self + ".partial") << "copied";
      std::this_thread::sleep_for(std::chrono::seconds(60));
    } else {
      log += "\nkept";
    }
    log += "\nexit " + std::to_string(exit_code);
  } else {
    log += "\n" + problem;
  }
  if (!log_path.empty() && !log.empty()) {
    std::ofstream(log_path, std::ios::app | std::ios::binary) << log << "\n";
  }
  return exit_code;
}
