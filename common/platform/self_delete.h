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
// Windows: the command interpreter with a fixed script, given the path in
// an environment variable of its own that the script expands inside
// double quotes:
//   cmd.exe /V:OFF /S /C "ping -n 3 127.0.0.1 >nul & del /q "%ZENK_SELF_DELETE_PATH%""
// The value lands inside the quotes, where "&", "|", ">" and "^" are plain
// characters, and is never expanded again (so a "%" in it stays; /V:OFF
// keeps "!" plain too): a folder name such as "C:\Users\a&calc" stays a
// file name. A path
// holding '"' (no Windows file name does) is refused, so the quotes cannot
// be closed early. The interpreter gets no console window.
bool start_self_delete(const std::string& path);

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_SELF_DELETE_H_
