/*
 * Places copies of the fake engine in a randomly named folder and turns the record each copy
 * leaves beside itself back into EngineCall values. A copy writes to its own path plus ".calls",
 * so the path add_fake_engine returns is the one to give read_engine_calls, and it must be read
 * before the EngineFolder dies. Malformed records become test failures, and reading goes on after
 * them.
 */
#include "testing/fake_engine/engine_folder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

#include "common/codec/hex.h"
#include "common/platform/random.h"
#include "common/platform/temp_folder.h"

namespace zenk::testing {
namespace fs = std::filesystem;
namespace {

// Undoes the escaping pair by pair, left to right, so an escaped backslash followed by n yields a
// backslash and an n, not a line feed. A lone backslash at the end is kept.
std::string unescape(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    const char next = value[++i];
    out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
  }
  return out;
}

}  // namespace

std::string fake_engine_program() { return ZENK_FAKE_ENGINE_PROGRAM; }

std::vector<EngineCall> read_engine_calls(const std::string& engine_path) {
  std::vector<EngineCall> calls;
  std::ifstream file(engine_path + ".calls", std::ios::binary);
  if (!file) return calls;
  std::string line;
  std::optional<EngineCall> call;
  while (std::getline(file, line)) {
    const auto space = line.find(' ');
    const std::string key = line.substr(0, space);
    const std::string value =
        space == std::string::npos ? std::string() : unescape(std::string_view(line).substr(space + 1));
    if (key == "start") {
      EXPECT_FALSE(call.has_value()) << "record without an end in " << engine_path;
      call.emplace();
    } else if (!call) {
      ADD_FAILURE() << "line outside a record: " << line;
    } else if (key == "program") {
      call->program = value;
    } else if (key == "arg") {
      call->arguments.push_back(value);
    } else if (key == "folder") {
      call->folder = value;
    } else if (key == "env") {
      // Splits at the first equals sign, since the value may hold more: "A=b=c" gives A and "b=c".
      const auto eq = value.find('=');
      call->environment.emplace_back(value.substr(0, eq), value.substr(eq + 1));
    } else if (key == "unset") {
      call->environment.emplace_back(value, std::nullopt);
    } else if (key == "end") {
      calls.push_back(std::move(*call));
      // Moving the record out leaves the optional engaged; without the reset the next "start"
      // would count as a record without an end.
      call.reset();
    } else {
      ADD_FAILURE() << "unknown line: " << line;
    }
  }
  EXPECT_FALSE(call.has_value()) << "record cut short in " << engine_path;
  return calls;
}

EngineFolder::EngineFolder() {
  std::uint8_t random[8];
  if (!platform::random_bytes(random)) ADD_FAILURE() << "no random bytes";
  path_ = (fs::path(platform::temp_folder()) / ("zenk-test-" + codec::hex_encode(random))).string();
  fs::create_directories(path_);
}

EngineFolder::~EngineFolder() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string EngineFolder::copy_program(const std::string& program, std::string_view name,
                                       const std::string& folder) const {
  const fs::path target_folder = folder.empty() ? fs::path(path_) : fs::path(folder);
  fs::create_directories(target_folder);
  const fs::path target = target_folder / name;
  // Both the link and the copy below refuse an existing target. Removing the name also leaves a
  // program it was linked to untouched.
  fs::remove(target);
  // A hard link where the file system allows one: tests place many copies
  // of the programs.
  std::error_code ec;
  fs::create_hard_link(program, target, ec);
  if (ec) {
    fs::copy_file(program, target);
    fs::permissions(target, fs::perms::owner_all, fs::perm_options::add);
  }
  return target.string();
}

std::string EngineFolder::add_fake_engine(const std::string& folder, std::string_view name) const {
  return copy_program(fake_engine_program(), name, folder);
}

}  // namespace zenk::testing
