// A program for the process tests to start: it reports what it received.
//
//   process_probe write-args FILE ARGS...  writes each of ARGS and "|" to FILE
//   process_probe write-raw                 writes the command-line text after
//                                           its own name, as received, to the
//                                           file named by ZENK_PROBE_OUT
//   process_probe exit N                    exits with N
//   process_probe sleep MS                  sleeps MS ms, then exits with 0
//   process_probe echo N                    copies N bytes of standard input to
//                                           standard output, writes "done" to
//                                           standard error, exits with 3
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "common/platform/command_line.h"
#include "common/platform/env.h"
#include "common/platform/standard_streams.h"
#include "common/platform/whole_file.h"

namespace {

using zenk::platform::program_arguments;

std::string raw_text(int argc, char** argv) {
  const auto received = zenk::platform::received_arguments(argc, argv);
#if defined(_WIN32)
  // The test compares UTF-8; the probe's own texts are ASCII or paired.
  std::string out;
  for (const wchar_t c : received.text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
#else
  std::string out;
  for (const auto& argument : received.arguments) out += argument + "|";
  return out;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = program_arguments(argc, argv);
  if (args.empty()) return 64;
  const std::string& mode = args[0];
  if (mode == "write-args" && args.size() >= 2) {
    std::string text;
    for (std::size_t i = 2; i < args.size(); ++i) text += args[i] + "|";
    return zenk::platform::write_whole_file(args[1], text) ? 0 : 65;
  }
  if (mode == "write-raw") {
    const auto out = zenk::platform::get_env("ZENK_PROBE_OUT");
    if (!out) return 66;
    return zenk::platform::write_whole_file(*out, raw_text(argc, argv)) ? 0 : 65;
  }
  if (mode == "exit" && args.size() == 2) return std::atoi(args[1].c_str());
  if (mode == "sleep" && args.size() == 2) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(args[1].c_str())));
    return 0;
  }
  if (mode == "echo" && args.size() == 2) {
    zenk::platform::use_binary_standard_streams();
    std::size_t left = std::strtoul(args[1].c_str(), nullptr, 10);
    std::vector<std::uint8_t> buffer(4096);
    while (left > 0) {
      auto n = zenk::platform::read_standard_input(
          std::span(buffer.data(), std::min(left, buffer.size())));
      if (!n || *n == 0) break;
      if (!zenk::platform::write_standard_output(std::span(buffer.data(), *n))) return 67;
      left -= *n;
    }
    zenk::platform::write_standard_error("done");
    return 3;
  }
  return 64;
}
