#include "update/integrity/integrity_walk.h"

#include <algorithm>
#include <utility>

#include "common/codec/ascii_case.h"
#include "common/platform/folder_listing.h"
#include "common/platform/path.h"

namespace zenk::update {
namespace {

// True when `text` begins with `lower_prefix` (lower case), ignoring ASCII
// case; no copy is made, so it cannot fail.
bool starts_with_ignoring_case(std::string_view text, std::string_view lower_prefix) noexcept {
  if (text.size() < lower_prefix.size()) return false;
  for (std::size_t i = 0; i < lower_prefix.size(); ++i) {
    if (codec::ascii_lower(text[i]) != lower_prefix[i]) return false;
  }
  return true;
}

}  // namespace

std::expected<std::vector<InstallFile>, int> list_install_files(const std::string& root) {
  // (full path, relative path) of the folders still to list; the most
  // recently found is listed next.
  std::vector<std::pair<std::string, std::string>> stack{{root, ""}};
  std::vector<InstallFile> files;
  while (!stack.empty()) {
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
  std::sort(files.begin(), files.end(),
            [](const InstallFile& a, const InstallFile& b) { return a.path < b.path; });
  return files;
}

bool skipped_by_walk(std::string_view relative_path) noexcept {
  if (relative_path.size() == kManifestName.size() &&
      starts_with_ignoring_case(relative_path, kManifestName)) {
    return true;
  }
  return starts_with_ignoring_case(relative_path, kUninstallerPrefix) &&
         relative_path.find_first_of("/\\") == std::string_view::npos;
}

}  // namespace zenk::update
