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
// Windows form (later): "cmd /C ping -n 3 127.0.0.1 >nul & del /q PATH" puts
// PATH into cmd's own command text, where a folder name such as
// "C:\Users\a&calc" would run a second command. The Windows version must
// keep the path out of interpreted text: either delete without cmd (e.g.
// start a copy of the program that waits for this process and calls
// DeleteFileW, or use MoveFileExW with MOVEFILE_DELAY_UNTIL_REBOOT as a
// fallback), or, if cmd is kept, pass the path through an environment
// variable that the fixed script expands inside quotes with delayed
// expansion ("cmd /V:ON /C ping -n 3 127.0.0.1 >nul & del /q \"!ZENK_DEL!\""),
// after refusing a path that contains '"' (not a valid file name character
// on Windows anyway) so the quoting cannot be closed early.
bool start_self_delete(const std::string& path);

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_SELF_DELETE_H_
