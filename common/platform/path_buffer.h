// Paths held the way the Win32 path helpers hold them: in a buffer of a
// fixed number of units (UTF-16 code units on Windows, bytes on POSIX),
// terminator included. A program that keeps the same limit on every target
// fails in the same places on every target.
#ifndef ZENK_COMMON_PLATFORM_PATH_BUFFER_H_
#define ZENK_COMMON_PLATFORM_PATH_BUFFER_H_

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace zenk::platform {

// MAX_PATH: the classic Windows path buffer, terminator included.
inline constexpr std::size_t kMaxPathUnits = 260;

// own_path_in_buffer returns the full path of the running executable
// (GetModuleFileNameW) when it fits, with its terminator, into `buffer_units`
// units. Errors are OS error codes: the system's own when the path cannot be
// obtained, and the code for a buffer that is too small when it does not fit
// (ERROR_INSUFFICIENT_BUFFER on Windows, ENAMETOOLONG on POSIX).
[[nodiscard]] std::expected<std::string, int> own_path_in_buffer(std::size_t buffer_units);

// remove_file_spec removes the last component of `path` and the separator
// before it, keeping a root ("/a/b" -> "/a", "/a" -> "/", "a" -> "")
// (PathRemoveFileSpecW). Returns whether anything was removed: false for an
// empty path and for a bare root.
[[nodiscard]] bool remove_file_spec(std::string& path);

// append_path_component appends `name` to `path`, with one separator between
// them unless `path` is empty or already ends in one (PathAppendW). Returns
// false, and leaves `path` as it was, when the result and its terminator
// would not fit into `buffer_units` units.
[[nodiscard]] bool append_path_component(std::string& path, std::string_view name,
                                         std::size_t buffer_units);

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_PATH_BUFFER_H_
