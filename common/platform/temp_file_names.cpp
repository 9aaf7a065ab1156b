#include "common/platform/temp_file_names.h"

#include <atomic>

#include "common/platform/file_operations.h"
#include "common/platform/file_owner.h"
#include "common/platform/folder_listing.h"
#include "common/platform/path.h"
#include "common/platform/process.h"

namespace zenk::platform {
namespace {

constexpr std::string_view kReplacementMarker = ".new-";
constexpr std::string_view kCopyMarker = ".part-";

std::string_view marker_of(TempFileKind kind) noexcept {
  switch (kind) {
    case TempFileKind::kReplacement:
      return kReplacementMarker;
    case TempFileKind::kCopy:
      return kCopyMarker;
  }
  return kReplacementMarker;
}

// Takes a decimal number without leading zeros ("0" itself allowed) of at
// most `max_digits` digits from the front of `text`.
std::optional<std::uint64_t> take_number(std::string_view& text, std::size_t max_digits) noexcept {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == 0 || digits > max_digits || (digits > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const std::uint64_t digit = static_cast<std::uint64_t>(text[i] - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  text.remove_prefix(digits);
  return value;
}

// The last component of `path` (either separator on Windows).
std::string_view file_name_of(std::string_view path) noexcept {
  const auto cut = path.find_last_of(kPathSeparator == '/' ? "/" : "\\/");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

}  // namespace

std::optional<TempFileName> parse_temp_file_name(std::string_view name) noexcept {
  // The suffix after the marker holds only digits and "-", so the last
  // marker in the name is the only one that can start it.
  const std::size_t replacement = name.rfind(kReplacementMarker);
  const std::size_t copy = name.rfind(kCopyMarker);
  std::size_t at = replacement;
  TempFileKind kind = TempFileKind::kReplacement;
  if (copy != std::string_view::npos && (at == std::string_view::npos || copy > at)) {
    at = copy;
    kind = TempFileKind::kCopy;
  }
  if (at == std::string_view::npos || at == 0) return std::nullopt;
  std::string_view rest = name.substr(at + marker_of(kind).size());
  const auto pid = take_number(rest, 10);
  if (!pid || *pid == 0 || *pid > UINT32_MAX) return std::nullopt;
  // The counter: required after ".new-", optional after ".part-" (which
  // earlier builds wrote as TARGET.part-PID alone).
  std::optional<std::uint64_t> number;
  if (!rest.empty() || kind == TempFileKind::kReplacement) {
    if (!rest.starts_with('-')) return std::nullopt;
    rest.remove_prefix(1);
    number = take_number(rest, 20);
    if (!number || !rest.empty()) return std::nullopt;
  }
  return TempFileName{name.substr(0, at), kind, static_cast<std::uint32_t>(*pid), number};
}

void remove_stale_temp_files(const std::string& target_path, TempFileKind kind) noexcept {
  try {
    const std::string_view target = file_name_of(target_path);
    if (target.empty()) return;
    const std::string folder = parent_folder(target_path);
    const auto entries = list_folder(folder);
    if (!entries) return;
    for (const FolderEntry& entry : *entries) {
      // The listing's kind is a first filter; is_own_regular_file decides,
      // on the entry itself, just before the delete.
      if (entry.kind != EntryKind::kOther) continue;
      const auto parsed = parse_temp_file_name(entry.name);
      if (!parsed || parsed->kind != kind || parsed->target != target) continue;
      // Only numbered names can be a write of this process in progress.
      const bool earlier_life = !parsed->number && parsed->process_id == current_process_id();
      if (!earlier_life && process_runs(parsed->process_id)) continue;
      const std::string path = join_path(folder, entry.name);
      // A name swapped for a link or folder after this check is harmless:
      // deleting a link removes the link alone, and a folder is never
      // deleted as a file.
      if (is_own_regular_file(path)) (void)delete_file(path);
    }
  } catch (...) {
    // Out of memory while listing: leave the files for the next write.
  }
}

namespace internal {

std::string temp_file_name(const std::string& target_path, TempFileKind kind,
                           std::uint32_t process_id, std::uint64_t number) {
  return target_path + std::string(marker_of(kind)) + std::to_string(process_id) + "-" +
         std::to_string(number);
}

std::uint64_t next_temp_number() noexcept {
  static std::atomic<std::uint64_t> next{0};
  return next.fetch_add(1);
}

}  // namespace internal

}  // namespace zenk::platform
