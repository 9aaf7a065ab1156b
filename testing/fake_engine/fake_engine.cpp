// A stand-in for the browser engine in tests of the programs that start it.
//
// Each start appends one record to the file "<own path>.calls" beside the
// program (for a copy named "zenk.exe": "zenk.exe.calls") and exits with 0.
// A record is a run of lines:
//
//   start
//   program <argv[0]>
//   arg <argument>            one line per argument, in order
//   folder <current folder>
//   env <NAME>=<value>        for each name listed in ZENK_FAKE_ENGINE_RECORD
//   unset <NAME>              (comma-separated) that is set / not set
//   end
//
// Values are written exactly, except that a backslash, a line feed and a
// carriage return become "\\", "\n" and "\r", so that every value stays on
// its line. engine_folder.h reads records back.
//
// To stand in for a running engine: with ZENK_FAKE_ENGINE_HOLD_LOCK set it
// holds the "parent.lock" of the folder after "-profile" (creating both)
// the way the engine does, from before its record is written until it ends;
// with ZENK_FAKE_ENGINE_STAY_MS=N it stays alive N milliseconds after
// writing the record.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "common/platform/command_line.h"
#include "common/platform/env.h"
#include "common/platform/executable_path.h"
#include "common/platform/file_operations.h"
#include "common/platform/profile_lock.h"

namespace {

void append_escaped(std::string& out, std::string_view value) {
  for (const char c : value) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
}

void append_line(std::string& out, std::string_view key, std::string_view value) {
  out += key;
  out += ' ';
  append_escaped(out, value);
  out += '\n';
}

}  // namespace

int main(int argc, char** argv) {
  const auto self = zenk::platform::executable_path();
  if (!self) return 70;

  // On Windows the arguments come from the UTF-16 command line, as the
  // engine would read them, not from the ANSI argv.
  const std::vector<std::string> arguments = zenk::platform::program_arguments(argc, argv);
  std::string record = "start\n";
  append_line(record, "program", argc > 0 ? argv[0] : "");
  for (const auto& argument : arguments) append_line(record, "arg", argument);
  std::error_code ec;
  append_line(record, "folder", std::filesystem::current_path(ec).string());
  if (const auto names = zenk::platform::get_env("ZENK_FAKE_ENGINE_RECORD")) {
    std::string_view rest(*names);
    while (!rest.empty()) {
      const auto comma = rest.find(',');
      const std::string name(rest.substr(0, comma));
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      if (name.empty()) continue;
      if (const auto value = zenk::platform::get_env(name.c_str())) {
        append_line(record, "env", name + "=" + *value);
      } else {
        append_line(record, "unset", name);
      }
    }
  }
  record += "end\n";

  std::optional<zenk::platform::HeldLock> profile_lock;
  if (zenk::platform::get_env("ZENK_FAKE_ENGINE_HOLD_LOCK")) {
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
      if (arguments[i] != "-profile") continue;
      (void)zenk::platform::create_folders(arguments[i + 1]);
      auto held = zenk::platform::HeldLock::acquire(arguments[i + 1] + "/parent.lock");
      if (!held) return 73;
      profile_lock.emplace(std::move(*held));
    }
  }

  std::FILE* calls = std::fopen((*self + ".calls").c_str(), "ab");
  if (calls == nullptr) return 71;
  const bool written = std::fwrite(record.data(), 1, record.size(), calls) == record.size();
  const bool closed = std::fclose(calls) == 0;
  if (const auto stay = zenk::platform::get_env("ZENK_FAKE_ENGINE_STAY_MS")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(stay->c_str())));
  }
  return written && closed ? 0 : 72;
}
