// Removing a program's own file after it has ended.
#ifndef ZENK_COMMON_PLATFORM_SELF_DELETE_H_
#define ZENK_COMMON_PLATFORM_SELF_DELETE_H_

#include <string>

namespace zenk::platform {

// start_self_delete starts a detached helper that waits about two seconds
// (long enough for the calling program to end) and then deletes the file at
// `path` quietly. It is not waited for. Returns whether the helper started.
//
// The path never becomes part of any text that a command interpreter
// parses. On POSIX the helper is /bin/sh with a fixed script and the path as
// its positional parameter:
//   /bin/sh -c 'sleep 2; exec rm -f -- "$1"' sh PATH
// so a folder name holding ";", "&", "$" or quotes is only ever a file name.
//
// Windows: the command interpreter with a fixed script, run in the file's
// folder, which CreateProcessW hands over as the current folder:
//   cmd.exe /D /V:OFF /S /C ""SYSTEM\PING.EXE" -n 3 127.0.0.1 >nul & del /f /q NAME"
// (SYSTEM the system folder; no AutoRun commands, no "ping" from the
// current folder).
// Only the file name is in the script, and only a plain one (ASCII letters,
// digits, '.', '-' and '_', as the update worker's "zenk-updater-<id>.exe"
// is) is accepted; any other name is refused (false). A folder such as
// "C:\Users\a&calc" or one holding "%PATH%" is never parsed or expanded.
// (Handing the path over in an environment variable would not do: Wine's
// cmd expands variables again inside the value it substituted.)
bool start_self_delete(const std::string& path);

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_SELF_DELETE_H_
