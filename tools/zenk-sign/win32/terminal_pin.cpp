#include <windows.h>

#include <string>

#include "tools/zenk-sign/pin.h"

namespace zenk::sign {
namespace {

// A console handle that closes itself.
class ConsoleHandle {
 public:
  explicit ConsoleHandle(const wchar_t* name)
      : handle_(::CreateFileW(name, GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr)) {}
  ConsoleHandle(const ConsoleHandle&) = delete;
  ConsoleHandle& operator=(const ConsoleHandle&) = delete;
  ~ConsoleHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  HANDLE get() const noexcept { return handle_; }

 private:
  HANDLE handle_;
};

// What the console control handler needs: it runs on a thread of its own
// and is given nothing but the event, so this is static. Written before the
// handler is added, left alone until it is removed.
struct QuietConsole {
  HANDLE input = INVALID_HANDLE_VALUE;
  DWORD mode = 0;
};
QuietConsole quiet_console;

// Ctrl-C, Ctrl-Break or a closed console while echo is off: the console
// gets its mode back (it outlives the process, a shell keeps using it),
// then the next handler, normally the default one, ends the process.
BOOL WINAPI restore_on_control(DWORD) {
  ::SetConsoleMode(quiet_console.input, quiet_console.mode);
  return FALSE;
}

// Echo off on the console input for the life of the object, with its mode
// put back however the process ends from the console.
class EchoOff {
 public:
  EchoOff(HANDLE input, DWORD mode) {
    quiet_console = {input, mode};
    handler_added_ = ::SetConsoleCtrlHandler(restore_on_control, TRUE) != 0;
    ::SetConsoleMode(input, (mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT |
                                ENABLE_PROCESSED_INPUT);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;
  // The mode goes back before the handler does: an event in between still
  // finds the handler, which sets the mode once more.
  ~EchoOff() {
    ::SetConsoleMode(quiet_console.input, quiet_console.mode);
    if (handler_added_) ::SetConsoleCtrlHandler(restore_on_control, FALSE);
  }

 private:
  bool handler_added_ = false;
};

}  // namespace

std::expected<platform::SecretString, TokenFailure> prompt_on_terminal(std::string_view prompt) {
  ConsoleHandle input(L"CONIN$");
  DWORD mode = 0;
  // Without a console nobody can answer; this fails at once.
  if (input.get() == INVALID_HANDLE_VALUE || !::GetConsoleMode(input.get(), &mode)) {
    return std::unexpected(TokenFailure{TokenError::kNoTerminal, ""});
  }
  ConsoleHandle output(L"CONOUT$");
  DWORD written = 0;
  std::basic_string<wchar_t, std::char_traits<wchar_t>, platform::ZeroingAllocator<wchar_t>> wide(
      256, L'\0');
  DWORD read = 0;
  BOOL ok = FALSE;
  {
    // Echo goes off before the prompt shows, so nothing typed after it echoes.
    const EchoOff quiet(input.get(), mode);
    if (output.get() != INVALID_HANDLE_VALUE) {
      ::WriteConsoleA(output.get(), prompt.data(), static_cast<DWORD>(prompt.size()), &written,
                      nullptr);
    }
    ok = ::ReadConsoleW(input.get(), wide.data(), static_cast<DWORD>(wide.size()), &read, nullptr);
  }
  if (output.get() != INVALID_HANDLE_VALUE) ::WriteConsoleA(output.get(), "\r\n", 2, &written, nullptr);
  if (!ok) return std::unexpected(TokenFailure{TokenError::kPinSource, "cannot read the console"});
  wide.resize(read);
  while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r')) wide.pop_back();
  platform::SecretString pin;
  if (!wide.empty()) {
    const int units = static_cast<int>(wide.size());
    const int bytes =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    if (bytes > 0) {
      pin.resize(static_cast<std::size_t>(bytes));
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, pin.data(), bytes, nullptr, nullptr);
    }
  }
  platform::secure_zero(wide.data(), wide.size() * sizeof(wchar_t));
  return pin;
}

}  // namespace zenk::sign
