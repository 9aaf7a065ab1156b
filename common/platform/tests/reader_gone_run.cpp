// A program for tests of programs that must survive a standard output
// whose reader has gone:
//
//   reader_gone_run PROGRAM ARGS...
//
// makes a pipe, closes its read end, and runs PROGRAM with ARGS with the
// pipe's write end as its standard output (standard input and error are
// this program's own), so PROGRAM's first write to standard output fails.
// Once PROGRAM has ended it writes "status N" and a line feed to standard
// error and exits with 0. It exits with 70 when it cannot set this up.
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "common/platform/command_line.h"
#include "common/platform/process.h"
#include "common/platform/standard_streams.h"

namespace {

constexpr int kSetupFailed = 70;

// Makes the write end of a pipe without a reader this program's standard
// output, which the program it starts inherits.
bool use_readerless_pipe_as_output() {
#if defined(_WIN32)
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!::CreatePipe(&read_end, &write_end, nullptr, 0)) return false;
  ::CloseHandle(read_end);
  // The platform layer hands the current standard handles on as
  // inheritable duplicates; this one stays open here until the end.
  return ::SetStdHandle(STD_OUTPUT_HANDLE, write_end) != FALSE;
#else
  int ends[2];
  if (::pipe(ends) != 0) return false;
  ::close(ends[0]);
  const bool moved = ::dup2(ends[1], STDOUT_FILENO) == STDOUT_FILENO;
  ::close(ends[1]);
  return moved;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args = zenk::platform::program_arguments(argc, argv);
  if (args.empty()) return kSetupFailed;
  const std::string program = args.front();
  args.erase(args.begin());
  if (!use_readerless_pipe_as_output()) return kSetupFailed;
  auto started = zenk::platform::Process::start(program, args);
  if (!started || !started->wait().value_or(false)) return kSetupFailed;
  const auto status = started->exit_code();
  if (!status) return kSetupFailed;
  zenk::platform::write_standard_error("status " + std::to_string(*status) + "\n");
  return 0;
}
