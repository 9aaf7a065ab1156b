// Listing the entries of one folder, telling links from folders.
#ifndef ZENK_COMMON_PLATFORM_FOLDER_LISTING_H_
#define ZENK_COMMON_PLATFORM_FOLDER_LISTING_H_

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace zenk::platform {

enum class EntryKind : std::uint8_t {
  kFolder,  // a real folder: a walk descends into it
  kLink,    // a symbolic link (or, on Windows, a junction or other name
            // surrogate), whatever it points to: a walk never follows it
  kOther,   // a file or any other entry
};

struct FolderEntry {
  std::string name;  // the entry's own name (UTF-8), never "." or ".."
  EntryKind kind = EntryKind::kOther;
  // A kOther entry's length in bytes when it was listed (0 for the other
  // kinds, and when it could not be read): a hint, for ordering work by
  // size, never a fact to check a file against.
  std::uint64_t size = 0;
};

// list_folder returns every entry of the folder at `path`, hidden ones
// included, in no particular order. An empty folder gives an empty list.
// Failing to open or read the folder is an error (an OS error code for
// os_error_text()); so is an entry whose kind cannot be read.
[[nodiscard]] std::expected<std::vector<FolderEntry>, int> list_folder(const std::string& path);

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_FOLDER_LISTING_H_
