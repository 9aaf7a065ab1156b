/*
 * Starts a program on a new console and moves the calling process onto that console, whose screen
 * and keyboard are then opened by name as CONOUT$ and CONIN$. Those names mean whichever console
 * the process is attached to, so the methods that use them need a constructor that attached.
 * Attachment belongs to the whole process, so only one object can be in use at a time. Waiting for
 * the program and ending it go through its process handle instead.
 */
#include "tools/zenk-sign/tests/console_run.h"

#include "common/platform/win32/argument_quoting.h"
#include "common/platform/win32/inherited_handles.h"
#include "common/platform/win32/utf16.h"
#include "testing/core/eventually.h"

namespace zenk::sign::testing {
namespace {

using platform::win32::UniqueHandle;

// Ctrl-C reaches every process on the console, the test's own too. A
// handler, unlike the ignore flag, is not inherited by the programs the
// test starts later; it stays for the test's whole life, as the event may
// come in after the program's end.
BOOL WINAPI swallow_control_c(DWORD event) { return event == CTRL_C_EVENT ? TRUE : FALSE; }

// Opening by name reaches the attached console even when the standard handles are redirected.
UniqueHandle open_console(const wchar_t* name) {
  return UniqueHandle(::CreateFileW(name, GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                    nullptr));
}

// The sharing flags let the test open the file while the program still holds it, and CREATE_ALWAYS
// empties one left by an earlier run.
UniqueHandle create_output(const std::string& path) {
  return UniqueHandle(::CreateFileW(platform::win32::widen(path).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

ConsoleRun::ConsoleRun(const std::string& program, const std::vector<std::string>& arguments,
                       const ConsoleRunOptions& options) {
  const UniqueHandle out = create_output(options.output_file);
  const UniqueHandle err = create_output(options.error_file);
  if (!out || !err) return;
  auto inherited = platform::win32::InheritedStandardHandles::make(nullptr, out.get(), err.get());
  if (!inherited) return;
  const std::wstring application = platform::win32::widen(program);
  // Not const, because CreateProcessW may write into the command line buffer.
  std::wstring line = platform::win32::command_line(application, arguments);
  const std::wstring folder = platform::win32::widen(options.working_folder);
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, (*inherited)->inherit(),
                        (*inherited)->flags() | CREATE_NEW_CONSOLE, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), (*inherited)->startup_info(),
                        &started)) {
    return;
  }
  // Kept before the steps that can still fail, so the destructor ends the program even when
  // attaching does not succeed.
  process_.reset(started.hProcess);
  ::CloseHandle(started.hThread);
  // Installed once per process, and before attaching, so no Ctrl-C on the new console can meet the
  // test without it.
  static const bool swallowing = ::SetConsoleCtrlHandler(swallow_control_c, TRUE) != 0;
  if (!swallowing) return;
  // A process has one console at most; the new one exists once the
  // program has started far enough.
  ::FreeConsole();
  attached_ = zenk::testing::eventually([&] { return ::AttachConsole(started.dwProcessId) != 0; });
}

ConsoleRun::~ConsoleRun() {
  // The zero timeout only asks whether the program still runs. TerminateProcess returns before the
  // process is gone, hence the second wait.
  if (process_ && ::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
    ::TerminateProcess(process_.get(), 1);
    ::WaitForSingleObject(process_.get(), INFINITE);
  }
  if (attached_) ::FreeConsole();
}

std::string ConsoleRun::screen() const {
  const UniqueHandle output = open_console(L"CONOUT$");
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!output || !::GetConsoleScreenBufferInfo(output.get(), &info)) return "";
  std::string text;
  std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
  // Length of the text up to the last row that is not empty. Rows "PIN:", "", "ok", "" give
  // lengths 5, 6, 9 and 10; the cut at 9 keeps the empty row in the middle and drops the last.
  std::size_t last_line = 0;
  for (SHORT y = 0; y < info.dwSize.Y; ++y) {
    DWORD read = 0;
    if (!::ReadConsoleOutputCharacterW(output.get(), row.data(), static_cast<DWORD>(row.size()),
                                       COORD{0, y}, &read)) {
      break;
    }
    std::wstring_view shown(row.data(), read);
    while (!shown.empty() && shown.back() == L' ') shown.remove_suffix(1);
    text += platform::win32::narrow(shown) + "\n";
    if (!shown.empty()) last_line = text.size();
  }
  text.resize(last_line);
  return text;
}

// Text that wraps onto a second row is not found, as screen() puts a line feed between rows.
bool ConsoleRun::shows(std::string_view text) const {
  return zenk::testing::eventually([&] { return screen().find(text) != std::string::npos; });
}

bool ConsoleRun::type(std::string_view keys) const {
  const UniqueHandle input = open_console(L"CONIN$");
  std::vector<INPUT_RECORD> records;
  for (const char key : keys) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = TRUE;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = key == '\r' ? VK_RETURN : 0;
    // Each char becomes one UTF-16 unit, so `keys` must be ASCII.
    record.Event.KeyEvent.uChar.UnicodeChar = static_cast<WCHAR>(key);
    records.push_back(record);
  }
  DWORD written = 0;
  return input &&
         ::WriteConsoleInputW(input.get(), records.data(), static_cast<DWORD>(records.size()),
                              &written) &&
         written == records.size();
}

// Group 0 means every process on the caller's console, so the test gets the event too and relies
// on swallow_control_c.
bool ConsoleRun::control_c() const { return ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != 0; }

// The mode belongs to the console's input, not to a process, so a change the program made is seen
// here even after it ended.
std::optional<bool> ConsoleRun::echo() const {
  const UniqueHandle input = open_console(L"CONIN$");
  DWORD mode = 0;
  if (!input || !::GetConsoleMode(input.get(), &mode)) return std::nullopt;
  return (mode & ENABLE_ECHO_INPUT) != 0;
}

// On a timeout the program is left running, for the destructor to end.
std::optional<DWORD> ConsoleRun::wait() {
  const auto limit =
      std::chrono::duration_cast<std::chrono::milliseconds>(zenk::testing::kGenerousWait);
  if (::WaitForSingleObject(process_.get(), static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD code = 0;
  if (!::GetExitCodeProcess(process_.get(), &code)) return std::nullopt;
  return code;
}

}  // namespace zenk::sign::testing
