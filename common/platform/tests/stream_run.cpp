// A program for tests of programs whose standard streams are pipes of the
// awkward kinds that real callers hand over:
//
//   stream_run reader-gone PROGRAM ARGS...
//     runs PROGRAM with the write end of a pipe whose read end is closed as
//     its standard output, so its first write there fails;
//   stream_run message-pipe PROGRAM ARGS...   (Windows)
//     reads all of its own standard input, writes it as ONE message into a
//     new message-mode named pipe (as a browser hands one over) and runs
//     PROGRAM with the pipe's client end, in message read mode, as its
//     standard input.
//
// The other standard streams are this program's own, so what PROGRAM writes
// there passes through. Once PROGRAM has ended this program writes
// "status N" and a line feed to standard error and exits with 0; it exits
// with 70 when it cannot set this up.
#include <cstdint>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>

#include "common/platform/win32/unique_handle.h"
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

#if defined(_WIN32)

using zenk::platform::win32::UniqueHandle;

constexpr DWORD kPipeBuffer = 1 << 16;

bool read_all_input(std::string& out) {
  std::uint8_t piece[4096];
  for (;;) {
    const auto n = zenk::platform::read_standard_input(piece);
    if (!n) return false;
    if (*n == 0) return true;
    out.append(reinterpret_cast<const char*>(piece), *n);
  }
}

// Both ends of a fresh message-mode pipe that holds `message` as its one
// message. The server end stays open with the caller, so the reader sees a
// live pipe with nothing more to come, not its end.
struct MessagePipe {
  UniqueHandle server;
  UniqueHandle client;
};

bool make_message_pipe(const std::string& message, MessagePipe& pipe) {
  const std::wstring name = L"\\\\.\\pipe\\zenk-stream-run-" +
                            std::to_wstring(::GetCurrentProcessId()) + L"-" +
                            std::to_wstring(::GetTickCount64());
  // Not inheritable: only the client end reaches the program, as the
  // duplicate the platform layer makes of the standard input.
  pipe.server.reset(::CreateNamedPipeW(
      name.c_str(), PIPE_ACCESS_OUTBOUND | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
      kPipeBuffer, kPipeBuffer, 0, nullptr));
  if (!pipe.server) return false;
  // A new instance listens already; the client's open connects it. Setting
  // the read mode needs write access to the handle's attributes.
  pipe.client.reset(::CreateFileW(name.c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
  if (!pipe.client) return false;
  DWORD mode = PIPE_READMODE_MESSAGE;
  if (!::SetNamedPipeHandleState(pipe.client.get(), &mode, nullptr, nullptr)) return false;
  // The message must fit into the pipe's buffer: nobody reads it yet.
  if (message.empty() || message.size() > kPipeBuffer) return false;
  DWORD written = 0;
  return ::WriteFile(pipe.server.get(), message.data(), static_cast<DWORD>(message.size()),
                     &written, nullptr) &&
         written == message.size();
}

#endif

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args = zenk::platform::program_arguments(argc, argv);
  if (args.size() < 2) return kSetupFailed;
  const std::string mode = args[0];
  const std::string program = args[1];
  args.erase(args.begin(), args.begin() + 2);

#if defined(_WIN32)
  MessagePipe pipe;  // kept open until the program has ended
#endif
  if (mode == "reader-gone") {
    if (!use_readerless_pipe_as_output()) return kSetupFailed;
#if defined(_WIN32)
  } else if (mode == "message-pipe") {
    std::string message;
    if (!read_all_input(message) || !make_message_pipe(message, pipe)) return kSetupFailed;
    // Handed on as an inheritable duplicate, like every standard handle.
    if (!::SetStdHandle(STD_INPUT_HANDLE, pipe.client.get())) return kSetupFailed;
#endif
  } else {
    return kSetupFailed;
  }

  auto started = zenk::platform::Process::start(program, args);
  if (!started || !started->wait().value_or(false)) return kSetupFailed;
  const auto status = started->exit_code();
  if (!status) return kSetupFailed;
  zenk::platform::write_standard_error("status " + std::to_string(*status) + "\n");
  return 0;
}
