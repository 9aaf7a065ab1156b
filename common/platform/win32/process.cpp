#include "common/platform/process.h"

#include <windows.h>
#include <tlhelp32.h>

#include <utility>

#include "common/platform/win32/argument_quoting.h"
#include "common/platform/win32/inherited_handles.h"
#include "common/platform/win32/unique_handle.h"
#include "common/platform/win32/utf16.h"

namespace zenk::platform {
namespace {

// Handles keep to 32 significant bits on 64-bit Windows, so the int field
// of Process holds one without loss.
int to_field(HANDLE handle) noexcept { return static_cast<int>(::HandleToLong(handle)); }
HANDLE from_field(int handle) noexcept { return ::LongToHandle(handle); }

constexpr int kNoHandle = -1;

// The image path buffer of the process listing, in UTF-16 units.
constexpr DWORD kImagePathUnits = 1024;

}  // namespace

// CreateProcessW with `program` as the application name and a command line
// quoted by the Windows argument rules (argument_quoting.h), so that every
// argument parses back exactly. The standard handles are passed as
// inheritable duplicates in an explicit inheritance list, so nothing else of
// the caller's is inherited.
std::expected<Process, int> Process::start(const std::string& program,
                                           const std::vector<std::string>& arguments) {
  // A NUL would end the program's name or the whole command line early.
  if (holds_nul(program, arguments)) return std::unexpected(static_cast<int>(ERROR_INVALID_PARAMETER));
  const std::wstring application = win32::widen(program);
  std::wstring line = win32::command_line(application, arguments);
  auto inherited = win32::InheritedStandardHandles::make(
      ::GetStdHandle(STD_INPUT_HANDLE), ::GetStdHandle(STD_OUTPUT_HANDLE),
      ::GetStdHandle(STD_ERROR_HANDLE));
  if (!inherited) return std::unexpected(inherited.error());
  PROCESS_INFORMATION started{};
  // The application name is the program itself: no search along the path,
  // no ".exe" appended, no current folder tried first.
  if (!::CreateProcessW(application.c_str(), line.data(), nullptr, nullptr,
                        (*inherited)->inherit(), (*inherited)->flags(), nullptr, nullptr,
                        (*inherited)->startup_info(), &started)) {
    return std::unexpected(win32::last_error());
  }
  ::CloseHandle(started.hThread);
  return Process(started.dwProcessId, to_field(started.hProcess), true);
}

// The command line is the program's path in double quotes, a blank and
// `first_argument` as it is, then, only when the received text is not empty,
// one blank and that text exactly as received (no quoting, no splitting, no
// change). CreateProcessW gets this program's own start-up information
// (GetStartupInfoW, so a requested window state passes on; the standard
// handles it may name are dropped, as nothing is inherited), no inherited
// handles and CREATE_UNICODE_ENVIRONMENT only.
std::expected<Process, int> Process::start_forwarding(const std::string& program,
                                                      const std::string& first_argument,
                                                      const ReceivedArguments& received) {
  const std::wstring application = win32::widen(program);
  std::wstring line = L"\"" + application + L"\" " + win32::widen(first_argument);
  if (!received.text.empty()) {
    line.push_back(L' ');
    line.append(received.text);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  ::GetStartupInfoW(&startup);
  // Nothing is inherited, so standard handles named in our own start-up
  // information would be numbers without an object in the new process (or
  // with some unrelated one later), and so would the C runtime's table of
  // inherited descriptors: only the window settings pass on.
  startup.dwFlags &= ~static_cast<DWORD>(STARTF_USESTDHANDLES);
  startup.hStdInput = startup.hStdOutput = startup.hStdError = nullptr;
  startup.cbReserved2 = 0;
  startup.lpReserved2 = nullptr;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, FALSE,
                        CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup, &started)) {
    return std::unexpected(win32::last_error());
  }
  ::CloseHandle(started.hThread);
  return Process(started.dwProcessId, to_field(started.hProcess), true);
}

std::expected<Process, int> Process::open(std::uint32_t id) {
  if (id == 0) return std::unexpected(static_cast<int>(ERROR_INVALID_PARAMETER));
  const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, id);
  if (process == nullptr) return std::unexpected(win32::last_error());
  return Process(id, to_field(process), false);
}

void Process::close() noexcept {
  if (handle_ != kNoHandle) ::CloseHandle(from_field(handle_));
  handle_ = kNoHandle;
}

std::expected<bool, int> Process::wait(std::optional<std::chrono::milliseconds> limit) {
  if (exit_code_) return true;
  if (handle_ == kNoHandle) return std::unexpected(static_cast<int>(ERROR_INVALID_HANDLE));
  const auto deadline = std::chrono::steady_clock::now() +
                        limit.value_or(std::chrono::milliseconds::zero());
  for (;;) {
    // One wait takes at most 0xFFFFFFFE ms (INFINITE is the next value), so
    // a longer limit is waited for in pieces.
    DWORD timeout = INFINITE;
    if (limit) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      timeout = left.count() <= 0 ? 0
                                  : static_cast<DWORD>(std::min<long long>(left.count(),
                                                                           INFINITE - 1));
    }
    const DWORD result = ::WaitForSingleObject(from_field(handle_), timeout);
    if (result == WAIT_OBJECT_0) break;
    if (result == WAIT_FAILED) return std::unexpected(win32::last_error());
    if (timeout != INFINITE && std::chrono::steady_clock::now() >= deadline) return false;
  }
  if (child_) {
    DWORD code = 0;
    if (!::GetExitCodeProcess(from_field(handle_), &code)) {
      return std::unexpected(win32::last_error());
    }
    exit_code_ = code;
  }
  return true;
}

std::expected<void, int> Process::terminate() {
  if (handle_ == kNoHandle) return std::unexpected(static_cast<int>(ERROR_INVALID_HANDLE));
  if (!::TerminateProcess(from_field(handle_), 1)) return std::unexpected(win32::last_error());
  return {};
}

std::expected<std::uint32_t, int> Process::exit_code() {
  if (exit_code_) return *exit_code_;
  if (!child_) return std::unexpected(static_cast<int>(ERROR_INVALID_HANDLE));
  return std::unexpected(static_cast<int>(ERROR_INVALID_STATE));
}

std::uint32_t current_process_id() noexcept { return ::GetCurrentProcessId(); }

bool process_runs(std::uint32_t id) noexcept {
  if (id == 0) return false;
  if (id == ::GetCurrentProcessId()) return true;
  win32::UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
  // ERROR_INVALID_PARAMETER: no process has the id. Access denied and the
  // like: it exists.
  if (!process) return ::GetLastError() != ERROR_INVALID_PARAMETER;
  // A process that ended while someone still holds a handle to it keeps its
  // id; its exit code tells. (One that exited with STILL_ACTIVE itself
  // counts as running, which only keeps a file.)
  DWORD code = 0;
  return !::GetExitCodeProcess(process.get(), &code) || code == STILL_ACTIVE;
}

std::vector<ProcessImage> running_processes() {
  std::vector<ProcessImage> processes;
  win32::UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return processes;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more;
       more = ::Process32NextW(snapshot.get(), &entry)) {
    // The limited query right is enough for the image name and is granted
    // for more processes than a full query would be.
    win32::UniqueHandle process(
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
    if (!process) continue;
    wchar_t buffer[kImagePathUnits];
    DWORD size = kImagePathUnits;
    if (!::QueryFullProcessImageNameW(process.get(), 0, buffer, &size)) continue;
    processes.push_back({entry.th32ProcessID, win32::narrow(std::wstring_view(buffer, size))});
  }
  return processes;
}

}  // namespace zenk::platform
