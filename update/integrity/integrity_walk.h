// Walking an installation folder the way the integrity check sees it.
#ifndef ZENK_UPDATE_INTEGRITY_INTEGRITY_WALK_H_
#define ZENK_UPDATE_INTEGRITY_INTEGRITY_WALK_H_

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace zenk::update {

// The integrity manifest's file name, directly in the installation folder.
inline constexpr std::string_view kManifestName = "zenk-integrity.json";

// Root-level names that start with this (in any letter case) are the
// installer's uninstaller files, which no manifest lists.
inline constexpr std::string_view kUninstallerPrefix = "unins";

// One file of an installation: its relative path (the names from the
// installation folder down joined with "/", letter case as on disk) and its
// length as the walk saw it, which only orders the hashing (largest first);
// 0 when unknown.
struct InstallFile {
  std::string path;
  std::uint64_t size = 0;

  friend bool operator==(const InstallFile&, const InstallFile&) = default;
};

// list_install_files returns every entry below `root` that is not a folder,
// sorted by path bytes ascending. Hidden entries are included. A symbolic
// link (to a folder or anything else) is an entry itself and is never
// followed, so its target is not walked (its size is 0). Any folder that
// cannot be listed ends the whole walk with that OS error code (for
// os_error_text()). The sizes come with the listing, so the walk opens no
// file.
[[nodiscard]] std::expected<std::vector<InstallFile>, int> list_install_files(
    const std::string& root);

// skipped_by_walk is true for a relative walk path that the check never
// reports as added: the manifest itself at the root, and any root-level name
// that starts with "unins", both compared with the ASCII letters lower-cased.
bool skipped_by_walk(std::string_view relative_path) noexcept;

}  // namespace zenk::update

#endif  // ZENK_UPDATE_INTEGRITY_INTEGRITY_WALK_H_
