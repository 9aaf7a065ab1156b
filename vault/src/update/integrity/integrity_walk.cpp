/*
 * Lists the files of an installation tree, using an explicit stack of pending folders instead of
 * recursion, and recognises the root-level names that the check passes over.
 */
#include "vault/src/update/integrity/integrity_walk.h"

#include <algorithm>
#include <utility>

#include "common/platform/folder_listing.h"
#include "common/platform/path.h"

namespace zenk::update {
namespace {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

std::expected<std::vector<InstallFile>, int> list_install_files(const std::string& root) {
  // (full path, relative path) of the folders still to list; the most
  // recently found is listed next.
  std::vector<std::pair<std::string, std::string>> stack{{root, ""}};
  std::vector<InstallFile> files;
  while (!stack.empty()) {
    // The pair is moved into its own object because pop_back destroys the element, and the pushes
    // below may reallocate the stack.
    auto [folder, relative] = std::move(stack.back());
    stack.pop_back();
    auto entries = platform::list_folder(folder);
    if (!entries) return std::unexpected(entries.error());
    for (auto& entry : *entries) {
      std::string entry_relative = relative.empty() ? entry.name : relative + "/" + entry.name;
      if (entry.kind == platform::EntryKind::kFolder) {
        stack.emplace_back(platform::join_path(folder, entry.name), std::move(entry_relative));
      } else {
        files.push_back(InstallFile{std::move(entry_relative), entry.size});
      }
    }
  }
  // Subfolders are listed after their parent's other entries, so paths are not in order until
  // sorted here.
  std::sort(files.begin(), files.end(),
            [](const InstallFile& a, const InstallFile& b) { return a.path < b.path; });
  return files;
}

bool skipped_by_walk(std::string_view relative_path) noexcept {
  const std::string lower = ascii_lower(relative_path);
  if (lower == kManifestName) return true;
  // A root-level unins000.exe matches in any letter case; unins/data.bin has the prefix too, but
  // its separator shows that it lies deeper.
  return lower.starts_with(kUninstallerPrefix) && lower.find_first_of("/\\") == std::string::npos;
}

}  // namespace zenk::update
