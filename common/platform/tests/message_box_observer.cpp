// A test program that stands in for the user in front of message boxes
// (Windows only). Tests under Wine run with the "null" graphics driver, so
// MessageBoxW blocks as on Windows, with no screen to show it on; this
// program finds each message box (a dialog of class "#32770") of the
// programs that the test started, records its caption, text and style, and
// presses OK.
//
//   message_box_observer OUT_FILE STOP_FILE PARENT_ID
//
// Watches the top-level dialogs of every process whose parent process has
// the id PARENT_ID (the test itself). Each box answered adds one line to
// OUT_FILE:
//
//   <caption> TAB <text> TAB <style>
//
// with backslash, tab, line feed and carriage return written as "\\",
// "\t", "\n" and "\r". <style> is the icon ("error-icon", "other-icon",
// "no-icon", or under Wine "an-icon": see describe), then " ok-only" or
// " other-buttons". Ends once STOP_FILE exists (after a last
// look), or after half an hour: a safety net for a test that died
// without telling it, far beyond any wait of a test that still runs.
#include <windows.h>
#include <tlhelp32.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/platform/command_line.h"
#include "common/platform/file_status.h"
#include "common/platform/whole_file.h"
#include "common/platform/win32/utf16.h"

namespace {

using zenk::platform::win32::narrow;

std::string escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

bool under_wine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::set<DWORD> children_of(DWORD parent) {
  std::set<DWORD> children;
  const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return children;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32FirstW(snapshot, &entry); more;
       more = ::Process32NextW(snapshot, &entry)) {
    if (entry.th32ParentProcessID == parent) children.insert(entry.th32ProcessID);
  }
  ::CloseHandle(snapshot);
  return children;
}

struct Scan {
  std::set<DWORD> processes;
  std::vector<HWND> boxes;
};

BOOL CALLBACK collect(HWND window, LPARAM context) {
  auto* scan = reinterpret_cast<Scan*>(context);
  wchar_t name[16] = {};
  if (::GetClassNameW(window, name, 16) == 0 || std::wstring_view(name) != L"#32770") return TRUE;
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  if (scan->processes.contains(process)) scan->boxes.push_back(window);
  return TRUE;
}

std::string window_text(HWND window) {
  const int length = ::GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int n = ::GetWindowTextW(window, text.data(), length + 1);
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return narrow(text);
}

// The message box's text is its static control 0xFFFF, on Windows and in
// Wine alike; the icon sits in control 20 (Windows) or 0x440 (Wine).
std::string describe(HWND box) {
  const std::string caption = window_text(box);
  const HWND text_control = ::GetDlgItem(box, 0xFFFF);
  const std::string text = text_control != nullptr ? window_text(text_control) : "";
  // Windows shares its system icons between processes, so the box's icon
  // is the very handle of the error icon here. Wine loads them per process
  // and keeps another process's icon out of reach: there only the presence
  // of an icon can be seen ("an-icon"), and only a real Windows machine
  // tells the error icon from the others.
  const HICON error_icon = ::LoadIconW(nullptr, IDI_ERROR);
  const char* icon_kind = "no-icon";
  for (const int id : {20, 0x440}) {
    const HWND icon = ::GetDlgItem(box, id);
    if (icon == nullptr) continue;
    const auto shown = reinterpret_cast<HICON>(::SendMessageW(icon, STM_GETICON, 0, 0));
    if (shown == error_icon) {
      icon_kind = "error-icon";
    } else if (shown != nullptr && std::string_view(icon_kind) == "no-icon") {
      icon_kind = under_wine() ? "an-icon" : "other-icon";
    }
  }
  bool ok_only = ::GetDlgItem(box, IDOK) != nullptr;
  for (const int id : {IDCANCEL, IDYES, IDNO, IDABORT, IDRETRY, IDIGNORE}) {
    ok_only = ok_only && ::GetDlgItem(box, id) == nullptr;
  }
  return escaped(caption) + "\t" + escaped(text) + "\t" + icon_kind +
         (ok_only ? " ok-only" : " other-buttons") + "\n";
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = zenk::platform::program_arguments(argc, argv);
  if (args.size() != 3) return 2;
  const std::string& out_file = args[0];
  const std::string& stop_file = args[1];
  const DWORD parent = static_cast<DWORD>(std::strtoul(args[2].c_str(), nullptr, 10));
  std::string record;
  // Each box answered, with when OK was last pressed on it.
  std::map<HWND, std::chrono::steady_clock::time_point> answered;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(30);
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    const bool last_look = zenk::platform::file_status(stop_file).has_value() || now >= deadline;
    Scan scan{children_of(parent), {}};
    ::EnumWindows(&collect, reinterpret_cast<LPARAM>(&scan));
    for (const HWND box : scan.boxes) {
      if (!::IsWindowVisible(box)) continue;
      const auto seen = answered.find(box);
      if (seen == answered.end()) {
        record += describe(box);
        if (!zenk::platform::write_whole_file(out_file, record)) return 3;
      } else if (now - seen->second < std::chrono::seconds(1)) {
        continue;
      }
      // The OK button, as a click would press it. A box still there a
      // second after its OK was pressed gets it again, recorded once: on a
      // loaded machine a press was once seen to leave a box under Wine
      // open, and its program waiting, until the test gave up.
      answered[box] = now;
      ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(::GetDlgItem(box, IDOK)));
    }
    if (last_look) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return zenk::platform::write_whole_file(out_file, record) ? 0 : 3;
}
