// Walking an installation folder the way the integrity check sees it.
#ifndef ZENK_VAULT_SRC_UPDATE_INTEGRITY_WALK_H_
#define ZENK_VAULT_SRC_UPDATE_INTEGRITY_WALK_H_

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

// list_install_files returns the relative path of every entry below `root`
// that is not a folder, sorted by bytes ascending: the names from `root`
// down joined with "/", letter case as on disk. Hidden entries are included.
// A symbolic link (to a folder or anything else) is an entry itself and is
// never followed, so its target is not walked. Any folder that cannot be
// listed ends the whole walk with that OS error code (for os_error_text()).
[[nodiscard]] std::expected<std::vector<std::string>, int> list_install_files(
    const std::string& root);

// skipped_by_walk is true for a relative walk path that the check never
// reports as added: the manifest itself at the root, and any root-level name
// that starts with "unins", both compared with the ASCII letters lower-cased.
bool skipped_by_walk(std::string_view relative_path) noexcept;

}  // namespace zenk::update

#endif  // ZENK_VAULT_SRC_UPDATE_INTEGRITY_WALK_H_
