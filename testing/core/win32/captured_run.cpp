#include "testing/core/captured_run.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cwctype>

#include "common/platform/win32/argument_quoting.h"
#include "common/platform/win32/inherited_handles.h"
#include "common/platform/win32/unique_handle.h"
#include "common/platform/win32/utf16.h"

namespace zenk::testing {

using namespace zenk::platform;
namespace {

using win32::UniqueHandle;

// One pipe to a standard stream of the program: our end is the server of a
// named pipe opened for overlapped I/O, so one thread can wait on all three
// streams and the time limit at once; the program's end is an ordinary
// blocking handle.
struct Pipe {
  UniqueHandle ours;
  UniqueHandle theirs;
};

std::expected<Pipe, int> make_pipe(bool program_reads) {
  static std::atomic<unsigned> counter{0};
  const std::wstring name = L"\\\\.\\pipe\\zenk-captured-run-" +
                            std::to_wstring(::GetCurrentProcessId()) + L"-" +
                            std::to_wstring(counter.fetch_add(1));
  const DWORD direction = program_reads ? PIPE_ACCESS_OUTBOUND : PIPE_ACCESS_INBOUND;
  Pipe pipe;
  pipe.ours.reset(::CreateNamedPipeW(
      name.c_str(), direction | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 65536,
      65536, 0, nullptr));
  if (!pipe.ours) return std::unexpected(win32::last_error());
  pipe.theirs.reset(::CreateFileW(name.c_str(), program_reads ? GENERIC_READ : GENERIC_WRITE, 0,
                                  nullptr, OPEN_EXISTING, 0, nullptr));
  if (!pipe.theirs) return std::unexpected(win32::last_error());
  return pipe;
}

// The caller's environment with the requested changes, as a UTF-16
// environment block.
std::wstring child_environment(const CapturedRunOptions& options) {
  const auto same_name = [](std::wstring_view a, std::wstring_view b) {
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
  };
  std::vector<std::wstring> changed;
  for (const auto& change : options.environment) changed.push_back(win32::widen(change.first));
  std::wstring block;
  if (wchar_t* strings = ::GetEnvironmentStringsW(); strings != nullptr) {
    for (const wchar_t* entry = strings; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
      const std::wstring_view text(entry);
      // Entries such as "=C:=C:\dir" (the current folder of each drive)
      // begin with '='; their name runs to the second '='.
      const std::size_t equals = text.find(L'=', 1);
      const std::wstring_view name = text.substr(0, equals);
      const bool replaced = std::any_of(changed.begin(), changed.end(),
                                        [&](const std::wstring& n) { return same_name(n, name); });
      if (!replaced) block.append(text).push_back(L'\0');
    }
    ::FreeEnvironmentStringsW(strings);
  }
  for (std::size_t i = 0; i < options.environment.size(); ++i) {
    if (!options.environment[i].second) continue;
    block.append(changed[i]).push_back(L'=');
    block.append(win32::widen(*options.environment[i].second)).push_back(L'\0');
  }
  if (block.empty()) block.push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

// An overlapped read or write in flight on one of our pipe ends.
struct Transfer {
  UniqueHandle event{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  OVERLAPPED overlapped{};
  bool pending = false;
  char buffer[65536];
};

}  // namespace

std::expected<CapturedRun, int> run_captured(const std::string& program,
                                             const std::vector<std::string>& arguments,
                                             std::string_view input,
                                             const CapturedRunOptions& options) {
  auto in = make_pipe(true);
  if (!in) return std::unexpected(in.error());
  auto out = make_pipe(false);
  if (!out) return std::unexpected(out.error());
  auto err = make_pipe(false);
  if (!err) return std::unexpected(err.error());

  // An output that goes to a file: the file is the program's handle, and
  // the pipe is closed at once.
  const auto open_output_file = [](const std::string& path, Pipe& pipe) -> std::expected<void, int> {
    if (path.empty()) return {};
    pipe.theirs.reset(::CreateFileW(win32::widen(path).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!pipe.theirs) return std::unexpected(win32::last_error());
    pipe.ours.reset();
    return {};
  };
  if (auto opened = open_output_file(options.output_file, *out); !opened) {
    return std::unexpected(opened.error());
  }
  if (auto opened = open_output_file(options.error_file, *err); !opened) {
    return std::unexpected(opened.error());
  }

  const std::wstring application = win32::widen(program);
  std::wstring line = win32::command_line(application, arguments);
  std::wstring environment = child_environment(options);
  const std::wstring folder = win32::widen(options.working_folder);
  auto inherited = win32::InheritedStandardHandles::make(in->theirs.get(), out->theirs.get(),
                                                         err->theirs.get());
  if (!inherited) return std::unexpected(inherited.error());
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(application.c_str(), line.data(), nullptr, nullptr,
                        (*inherited)->inherit(),
                        (*inherited)->flags() | CREATE_UNICODE_ENVIRONMENT |
                            (options.no_terminal ? DETACHED_PROCESS : 0),
                        environment.data(), folder.empty() ? nullptr : folder.c_str(),
                        (*inherited)->startup_info(), &started)) {
    return std::unexpected(win32::last_error());
  }
  inherited->reset();
  UniqueHandle process(started.hProcess);
  ::CloseHandle(started.hThread);
  // Only the program (and what it starts) holds the write ends of its output
  // now, so their end is the end of its output. The read end of its input
  // stays open here: it keeps writes from failing once the program has
  // ended and lets the unread rest be counted.
  out->theirs.reset();
  err->theirs.reset();

  CapturedRun run;
  std::size_t written = 0;
  Transfer feed;
  Transfer reads[2];
  Pipe* const sources[2] = {&*out, &*err};
  std::string* const sinks[2] = {&run.output, &run.error};
  bool open[2] = {static_cast<bool>(out->ours), static_cast<bool>(err->ours)};
  if (input.empty()) in->ours.reset();
  const bool only_files = !open[0] && !open[1];
  if (only_files && in->ours) {
    // Nothing to wait on but the program: offer it what fits into the pipe.
    feed.overlapped = OVERLAPPED{};
    feed.overlapped.hEvent = feed.event.get();
    const std::size_t piece = std::min<std::size_t>(input.size(), sizeof feed.buffer);
    DWORD n = 0;
    if (::WriteFile(in->ours.get(), input.data(), static_cast<DWORD>(piece), &n, &feed.overlapped)) {
      written = n;
    } else {
      feed.pending = ::GetLastError() == ERROR_IO_PENDING;
    }
  }

  const auto deadline = std::chrono::steady_clock::now() + options.limit;
  bool timed_out = false;
  while (open[0] || open[1]) {
    // Start whatever is not in flight yet; a transfer that completes at
    // once is taken in right here.
    for (int i = 0; i < 2; ++i) {
      while (open[i] && !reads[i].pending) {
        reads[i].overlapped = OVERLAPPED{};
        reads[i].overlapped.hEvent = reads[i].event.get();
        DWORD n = 0;
        if (::ReadFile(sources[i]->ours.get(), reads[i].buffer, sizeof reads[i].buffer, &n,
                       &reads[i].overlapped)) {
          sinks[i]->append(reads[i].buffer, n);
        } else if (::GetLastError() == ERROR_IO_PENDING) {
          reads[i].pending = true;
        } else {
          open[i] = false;  // ERROR_BROKEN_PIPE: every writer has closed it
        }
      }
    }
    if (in->ours && !feed.pending) {
      const std::size_t piece = std::min<std::size_t>(input.size() - written, sizeof feed.buffer);
      feed.overlapped = OVERLAPPED{};
      feed.overlapped.hEvent = feed.event.get();
      DWORD n = 0;
      if (::WriteFile(in->ours.get(), input.data() + written, static_cast<DWORD>(piece), &n,
                      &feed.overlapped)) {
        written += n;
        if (written == input.size()) in->ours.reset();
        continue;
      }
      if (::GetLastError() == ERROR_IO_PENDING) {
        feed.pending = true;
      } else {
        in->ours.reset();
      }
    }
    if (!open[0] && !open[1]) break;

    HANDLE events[3];
    DWORD count = 0;
    int which[3];
    for (int i = 0; i < 2; ++i) {
      if (reads[i].pending) {
        which[count] = i;
        events[count++] = reads[i].event.get();
      }
    }
    if (feed.pending) {
      which[count] = 2;
      events[count++] = feed.event.get();
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timed_out = true;
      break;
    }
    const DWORD result = ::WaitForMultipleObjects(count, events, FALSE,
                                                  static_cast<DWORD>(left.count()));
    if (result == WAIT_TIMEOUT) {
      timed_out = true;
      break;
    }
    if (result >= WAIT_OBJECT_0 + count) return std::unexpected(win32::last_error());
    const int done = which[result - WAIT_OBJECT_0];
    if (done == 2) {
      DWORD n = 0;
      feed.pending = false;
      if (::GetOverlappedResult(in->ours.get(), &feed.overlapped, &n, FALSE)) {
        written += n;
        if (written == input.size()) in->ours.reset();
      } else {
        in->ours.reset();
      }
    } else {
      DWORD n = 0;
      reads[done].pending = false;
      if (::GetOverlappedResult(sources[done]->ours.get(), &reads[done].overlapped, &n, FALSE)) {
        sinks[done]->append(reads[done].buffer, n);
      } else {
        open[done] = false;
      }
    }
  }

  // Nothing may stay in flight on buffers that are about to go.
  const auto settle = [](HANDLE handle, Transfer& transfer) -> DWORD {
    if (!transfer.pending) return 0;
    ::CancelIoEx(handle, &transfer.overlapped);
    DWORD n = 0;
    ::GetOverlappedResult(handle, &transfer.overlapped, &n, TRUE);
    transfer.pending = false;
    return n;
  };
  for (int i = 0; i < 2; ++i) {
    if (reads[i].pending) sinks[i]->append(reads[i].buffer, settle(sources[i]->ours.get(), reads[i]));
  }
  if (only_files && !timed_out) {
    // The input stays open while the program runs, as the pipes' end would
    // have kept it.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    timed_out = ::WaitForSingleObject(process.get(), left.count() > 0
                                                         ? static_cast<DWORD>(left.count())
                                                         : 0) != WAIT_OBJECT_0;
  }
  if (in->ours) written += settle(in->ours.get(), feed);
  // A program that closed its output but still reads must see the end of
  // its input rather than wait for more.
  in->ours.reset();

  if (!timed_out) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    const DWORD wait = ::WaitForSingleObject(
        process.get(), left.count() > 0 ? static_cast<DWORD>(left.count()) : 0);
    if (wait == WAIT_FAILED) return std::unexpected(win32::last_error());
    timed_out = wait != WAIT_OBJECT_0;
  }
  if (timed_out) {
    ::TerminateProcess(process.get(), 1);
    ::WaitForSingleObject(process.get(), INFINITE);
    return std::unexpected(static_cast<int>(ERROR_TIMEOUT));
  }
  DWORD code = 0;
  if (!::GetExitCodeProcess(process.get(), &code)) return std::unexpected(win32::last_error());
  run.exit_code = code;

  // What is still in the input pipe was never read.
  for (;;) {
    DWORD available = 0;
    if (!::PeekNamedPipe(in->theirs.get(), nullptr, 0, nullptr, &available, nullptr) ||
        available == 0) {
      break;
    }
    char buffer[65536];
    DWORD n = 0;
    if (!::ReadFile(in->theirs.get(), buffer, std::min<DWORD>(available, sizeof buffer), &n,
                    nullptr) ||
        n == 0) {
      break;
    }
    run.unread_input.append(buffer, n);
  }
  run.unread_input.append(input.substr(written));
  return run;
}

}  // namespace zenk::testing
