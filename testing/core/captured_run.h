// Running a program to its end with its standard streams captured, for test
// drivers that check what a program reads, writes and exits with.
#ifndef ZENK_TESTING_CORE_CAPTURED_RUN_H_
#define ZENK_TESTING_CORE_CAPTURED_RUN_H_

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zenk::testing {

struct CapturedRunOptions {
  // Changes to the caller's environment: a name with a value sets it, a name
  // without one removes it. Everything else is inherited.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;
  // The program's current folder; the caller's when empty.
  std::string working_folder;
  // The program (and whatever it leaves holding its output streams) is
  // killed when it takes longer. The default is reached only by a hang, also
  // on a loaded two-core machine under Wine, where a start takes seconds.
  std::chrono::milliseconds limit{std::chrono::minutes(5)};
  // When set, standard output (error) goes to this file, created or
  // truncated, instead of a pipe; the run then waits for the program alone,
  // not for programs it started that inherited the stream, and leaves the
  // captured text empty. With both set, the input is fed only while the
  // program's end is awaited, so it must fit into the pipe (a few KiB).
  std::string output_file;
  std::string error_file;
  // When set, the program has no terminal to ask on, however the tests are
  // run: on POSIX it starts a session of its own (so no controlling
  // terminal), on Windows it gets no console. A program that would prompt
  // then fails instead of waiting for an answer.
  bool no_terminal = false;
};

struct CapturedRun {
  std::uint32_t exit_code = 0;  // exit status, or 128 + signal number
  std::string output;           // everything written to standard output
  std::string error;            // everything written to standard error
  // The bytes of the input that the program never read: what was still in
  // the input pipe when it ended, and what did not fit into the pipe.
  std::string unread_input;
};

// run_captured starts `program` with `arguments` (its own name not among
// them) as separate arguments, feeds `input` to its standard input through a
// pipe and then closes it, collects its standard output and error through
// pipes until every holder of their write ends has closed them (programs it
// started and that inherited them included), and waits for its exit.
// Errors are OS error codes; ETIMEDOUT (ERROR_TIMEOUT on Windows) when the
// limit passed.
[[nodiscard]] std::expected<CapturedRun, int> run_captured(
    const std::string& program, const std::vector<std::string>& arguments,
    std::string_view input, const CapturedRunOptions& options = {});

}  // namespace zenk::testing

#endif  // ZENK_TESTING_CORE_CAPTURED_RUN_H_
