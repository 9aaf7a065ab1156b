// The names under which this layer's atomic writes build a file before
// renaming it over its target, and the removal of those that writers killed
// part way left behind.
#ifndef ZENK_COMMON_PLATFORM_TEMP_FILE_NAMES_H_
#define ZENK_COMMON_PLATFORM_TEMP_FILE_NAMES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zenk::platform {

// The atomic write that a temp file name belongs to.
enum class TempFileKind : std::uint8_t {
  kReplacement,  // write_whole_file: TARGET ".new-" PID "-" N
  kCopy,         // copy_file: TARGET ".part-" PID "-" N (earlier builds: TARGET ".part-" PID)
};

// A file name taken apart by parse_temp_file_name.
struct TempFileName {
  std::string_view target;  // the name of the file that the write replaces
  TempFileKind kind = TempFileKind::kReplacement;
  std::uint32_t process_id = 0;  // of the writer
  // N; none in the earlier copy form, which no writer of this build makes.
  std::optional<std::uint64_t> number;
};

// parse_temp_file_name tells whether `name` (one path component) is a name
// that write_whole_file or copy_file gives its temp files, and returns its
// parts (views into `name`). PID is decimal without leading zeros, 1 to
// 4294967295; N is decimal without leading zeros ("0" itself allowed), at
// most 20 digits; TARGET is not empty. The letters are lower case exactly.
[[nodiscard]] std::optional<TempFileName> parse_temp_file_name(std::string_view name) noexcept;

// remove_stale_temp_files deletes, from the folder of `target_path`, the
// temp files of `kind` for that target (same folder, the target's own name
// exactly) that a writer left when it was killed: only names that
// parse_temp_file_name takes apart into that target and kind, only regular
// files of the current user (never a folder or a link), and only when
// process_runs() says their writer's process no longer runs (the calling
// process counts as running, so a write in progress on another thread is
// never touched; a name in the earlier copy form, which no write of this
// process makes, is stale also under the calling process's id, which it
// then had in an earlier life). Every failure is ignored: the clean-up is a courtesy, the
// write that calls it does not depend on it. write_whole_file and copy_file
// call it themselves before they write.
void remove_stale_temp_files(const std::string& target_path, TempFileKind kind) noexcept;

namespace internal {

// temp_file_name returns the `number`-th temp name of `kind` for the file
// at `target_path`, written by the process `process_id`.
std::string temp_file_name(const std::string& target_path, TempFileKind kind,
                           std::uint32_t process_id, std::uint64_t number);

// next_temp_number returns a number that grows with every call in the
// process, so that concurrent writers never pick the same temp name.
std::uint64_t next_temp_number() noexcept;

// How many names an atomic write tries when the ones before are taken (by a
// file, a folder or a link that someone left or planted there).
inline constexpr int kTempNameAttempts = 64;

}  // namespace internal

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_TEMP_FILE_NAMES_H_
