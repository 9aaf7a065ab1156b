// A test program that stands in for a browser which writes a whole request
// before it reads the reply, as browsers do:
//
//   request_writer PROGRAM LENGTH BYTES
//
// starts PROGRAM with fresh pipes as its standard input and output, writes
// the 4-byte length LENGTH and then BYTES body bytes (a GetVersion request
// padded with blanks) into its input, closes the input, and only then reads
// PROGRAM's output to its end. A write that fails is not retried: the rest
// of the request is dropped, but the reply is still read, so that a test can
// tell both apart. PROGRAM's standard error is this program's own.
//
// This program then writes what PROGRAM wrote to its own standard output,
// and to standard error "wrote N bytes" (all of them) or "write failed after
// N bytes: " and the system's text, a line feed, "status S" and a line feed.
// It exits with 0, or with 70 when it cannot set this up.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <expected>
#include <span>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>

#include "common/platform/win32/unique_handle.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "common/platform/posix/unique_fd.h"
#endif

#include "common/platform/command_line.h"
#include "common/platform/os_error.h"
#include "common/platform/process.h"
#include "common/platform/standard_streams.h"

namespace {

constexpr int kSetupFailed = 70;

std::string request(std::uint32_t length, std::size_t body_bytes) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  std::string body = R"({"command":"GetVersion","data":{}})";
  body.resize(body_bytes, ' ');
  return bytes + body;
}

#if defined(_WIN32)

using Handle = zenk::platform::win32::UniqueHandle;

struct Pipe {
  Handle read_end;
  Handle write_end;
};

bool make_pipe(Pipe& pipe) {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!::CreatePipe(&read_end, &write_end, nullptr, 0)) return false;
  pipe.read_end.reset(read_end);
  pipe.write_end.reset(write_end);
  return true;
}

// Starts `program` with `input` and `output` as its standard input and
// output: the platform layer hands this program's current standard handles
// on, so they are these two for the moment of the start.
std::expected<zenk::platform::Process, int> start_with(const std::string& program, Handle input,
                                                       Handle output) {
  const HANDLE own_input = ::GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE own_output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  ::SetStdHandle(STD_INPUT_HANDLE, input.get());
  ::SetStdHandle(STD_OUTPUT_HANDLE, output.get());
  auto started = zenk::platform::Process::start(program, {});
  ::SetStdHandle(STD_INPUT_HANDLE, own_input);
  ::SetStdHandle(STD_OUTPUT_HANDLE, own_output);
  return started;
}

// Writes as much of `bytes` as the pipe takes; the error of the write that
// failed, if one did.
int write_all(const Handle& pipe, const std::string& bytes, std::size_t& written) {
  while (written < bytes.size()) {
    DWORD n = 0;
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1 << 20));
    if (!::WriteFile(pipe.get(), bytes.data() + written, piece, &n, nullptr)) {
      return static_cast<int>(::GetLastError());
    }
    written += n;
  }
  return 0;
}

std::string read_all(const Handle& pipe) {
  std::string out;
  char buffer[65536];
  DWORD n = 0;
  while (::ReadFile(pipe.get(), buffer, sizeof buffer, &n, nullptr) && n > 0) out.append(buffer, n);
  return out;
}

#else

using Handle = zenk::platform::UniqueFd;

struct Pipe {
  Handle read_end;
  Handle write_end;
};

bool make_pipe(Pipe& pipe) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  pipe.read_end.reset(ends[0]);
  pipe.write_end.reset(ends[1]);
  return true;
}

// Starts `program` with `input` and `output` as its standard input and
// output: the platform layer hands this program's current descriptors 0 and
// 1 on, so they are these two for the moment of the start.
std::expected<zenk::platform::Process, int> start_with(const std::string& program, Handle input,
                                                       Handle output) {
  const Handle own_input(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3));
  const Handle own_output(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3));
  if (!own_input || !own_output) return std::unexpected(errno);
  if (::dup2(input.get(), STDIN_FILENO) < 0 || ::dup2(output.get(), STDOUT_FILENO) < 0) {
    return std::unexpected(errno);
  }
  auto started = zenk::platform::Process::start(program, {});
  ::dup2(own_input.get(), STDIN_FILENO);
  ::dup2(own_output.get(), STDOUT_FILENO);
  return started;
}

int write_all(const Handle& pipe, const std::string& bytes, std::size_t& written) {
  while (written < bytes.size()) {
    const ssize_t n = ::write(pipe.get(), bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    written += static_cast<std::size_t>(n);
  }
  return 0;
}

std::string read_all(const Handle& pipe) {
  std::string out;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(pipe.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return out;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

#endif

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = zenk::platform::program_arguments(argc, argv);
  if (args.size() != 3) return kSetupFailed;
  const std::string bytes = request(static_cast<std::uint32_t>(std::strtoul(args[1].c_str(), nullptr, 10)),
                                    std::strtoull(args[2].c_str(), nullptr, 10));

  Pipe input;
  Pipe output;
  if (!make_pipe(input) || !make_pipe(output)) return kSetupFailed;
  auto host = start_with(args[0], std::move(input.read_end), std::move(output.write_end));
  if (!host) return kSetupFailed;
#if !defined(_WIN32)
  // A write to a pipe whose reader has gone must show as the error EPIPE,
  // as it does for a browser, not end this program. Set after the start, so
  // that the program under test keeps the default.
  ::signal(SIGPIPE, SIG_IGN);
#endif

  std::size_t written = 0;
  const int write_error = write_all(input.write_end, bytes, written);
  input.write_end.reset();
  const std::string reply = read_all(output.read_end);
  if (!host->wait().value_or(false)) return kSetupFailed;
  const auto status = host->exit_code();
  if (!status) return kSetupFailed;

  static_cast<void>(zenk::platform::write_standard_output(
      std::span(reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size())));
  zenk::platform::write_standard_error(
      write_error == 0 ? "wrote " + std::to_string(written) + " bytes\n"
                       : "write failed after " + std::to_string(written) +
                             " bytes: " + zenk::platform::os_error_text(write_error) + "\n");
  zenk::platform::write_standard_error("status " + std::to_string(*status) + "\n");
  return 0;
}
