// Joining paths with the platform's separator.
#ifndef ZENK_COMMON_PLATFORM_PATH_H_
#define ZENK_COMMON_PLATFORM_PATH_H_

#include <string>
#include <string_view>

namespace zenk::platform {

// The separator that paths are joined with, and that messages show where a
// documented Windows message shows "\".
#if defined(_WIN32)
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// The suffix of the platform's program files: our own programs are named
// with it ("zenk-browser" here, "zenk-browser.exe" on Windows).
#if defined(_WIN32)
inline constexpr std::string_view kExecutableSuffix = ".exe";
#else
inline constexpr std::string_view kExecutableSuffix = "";
#endif

// shared_library_file_name returns the file name of the shared library
// called `base`: "libBASE.so" here, "BASE.dll" on Windows.
inline std::string shared_library_file_name(std::string_view base) {
#if defined(_WIN32)
  return std::string(base) + ".dll";
#else
  return "lib" + std::string(base) + ".so";
#endif
}

// join_path returns `folder`, one separator unless `folder` already ends in
// one (or is empty), and `name`.
inline std::string join_path(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (!out.empty() && out.back() != kPathSeparator && out.back() != '/') out += kPathSeparator;
  out += name;
  return out;
}

// parent_folder returns `path` without its last component: "." when it has
// no folder part, the root itself for a file directly in the root.
inline std::string parent_folder(std::string_view path) {
  const auto cut = path.find_last_of(kPathSeparator == '/' ? "/" : "\\/");
  if (cut == std::string_view::npos) return ".";
  if (cut == 0) return std::string(path.substr(0, 1));
  return std::string(path.substr(0, cut));
}

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_PATH_H_
