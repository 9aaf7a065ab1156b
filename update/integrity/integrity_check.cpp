#include "update/integrity/integrity_check.h"

#include <algorithm>
#include <optional>
#include <set>

#include "common/crypto/init.h"
#include "common/crypto/secret_bytes.h"
#include "common/json/value.h"
#include "common/platform/os_error.h"
#include "common/platform/path.h"
#include "common/platform/whole_file.h"
#include "update/integrity/integrity_hash.h"
#include "update/integrity/integrity_walk.h"
#include "update/trust/envelope.h"
#include "update/trust/version.h"

namespace zenk::update {
namespace {

bool is_string(const json::Value* value, std::string_view expected) {
  return value != nullptr && value->is_string() && std::string_view(value->as_string()) == expected;
}

// The crypto libraries' set-up, which the envelope check needs: when it
// failed for want of a resource, every signature would look bad.
std::optional<ResourceShortage> crypto_shortage() noexcept {
  if (crypto::initialise_crypto()) return std::nullopt;
  const int error = crypto::crypto_setup_os_error();
  // Any other failure is the build's (a library older than the headers),
  // which the envelope check reports.
  if (error == 0) return std::nullopt;
  return shortage_of(error).value_or(ResourceShortage{ShortageKind::kSystemResources, error});
}

// The verified manifest payload, or the one report line that refuses it.
using Payload = std::expected<json::Value, std::string>;

// open_manifest reads and checks the manifest; a shortage on the way is its
// whole result.
std::expected<Payload, ResourceShortage> open_manifest(const std::string& install_dir,
                                                       const OwnerKeys& keys) {
  const auto text =
      platform::read_whole_file(platform::join_path(install_dir, kManifestName), kManifestMaxBytes);
  if (!text) {
    if (auto shortage = shortage_of(text.error())) return std::unexpected(*shortage);
    return Payload(std::unexpect, report_line::kManifestMissing);
  }
  if (auto shortage = crypto_shortage()) return std::unexpected(*shortage);
  auto envelope = open_trusted(*text, keys, std::nullopt);
  if (!envelope) {
    return Payload(std::unexpect,
                   std::string(report_line::kManifestRejected) + envelope.error().display_text());
  }
  return Payload(std::move(envelope->payload));
}

// Digest texts are compared over every byte, never stopping at the first
// difference.
bool same_text(std::string_view a, std::string_view b) {
  return crypto::constant_time_equal(
      std::span(reinterpret_cast<const std::uint8_t*>(a.data()), a.size()),
      std::span(reinterpret_cast<const std::uint8_t*>(b.data()), b.size()));
}

}  // namespace

namespace {

IntegrityOutcome check_install(const std::string& install_dir, const OwnerKeys& keys) {
  // The workers start now and wait for the list of files; they end unused
  // when the check stops before hashing.
  HashWorkers workers(install_dir);
  auto opened = open_manifest(install_dir, keys);
  if (!opened) return std::unexpected(opened.error());
  auto& payload = *opened;
  if (!payload) return IntegrityReport{payload.error()};
  if (!payload->is_object() || !is_string(payload->find("kind"), kManifestKind) ||
      !is_string(payload->find("hash"), kManifestHash)) {
    return IntegrityReport{std::string(report_line::kWrongKind)};
  }
  const json::Value* files = payload->find("files");
  if (files == nullptr || !files->is_object()) {
    return IntegrityReport{std::string(report_line::kNoFileList)};
  }

  const auto walked = list_install_files(install_dir);
  if (!walked) {
    if (auto shortage = shortage_of(walked.error())) return std::unexpected(*shortage);
    return IntegrityReport{platform::os_error_text(walked.error())};
  }

  // The listed names in ascending byte order, each with its value.
  std::vector<std::pair<std::string, const json::Value*>> listed;
  listed.reserve(files->as_object().size());
  for (const auto& member : files->as_object()) {
    listed.emplace_back(std::string(member.name), &member.value);
  }
  std::sort(listed.begin(), listed.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  const auto is_listed = [&listed](const std::string& path) {
    const auto it = std::lower_bound(
        listed.begin(), listed.end(), path,
        [](const auto& entry, const std::string& key) { return entry.first < key; });
    return it != listed.end() && it->first == path;
  };

  IntegrityReport report;
  for (const InstallFile& file : *walked) {
    if (!skipped_by_walk(file.path) && !is_listed(file.path)) {
      report.push_back(std::string(report_line::kAdded) + file.path);
    }
  }

  // The listed names with the sizes the walk saw (0 for a name it did not
  // find); both lists are in ascending byte order.
  std::vector<InstallFile> to_hash;
  to_hash.reserve(listed.size());
  auto seen = walked->begin();
  for (const auto& entry : listed) {
    while (seen != walked->end() && seen->path < entry.first) ++seen;
    const bool found = seen != walked->end() && seen->path == entry.first;
    to_hash.push_back(InstallFile{entry.first, found ? seen->size : 0});
  }
  const auto digests = workers.hash(to_hash);
  if (!digests) return std::unexpected(digests.error());
  // Both lists are in ascending name order and hold the same names.
  for (std::size_t i = 0; i < digests->size(); ++i) {
    const auto& [name, digest] = (*digests)[i];
    const json::Value* expected = listed[i].second;
    if (!digest) {
      report.push_back(std::string(report_line::kMissing) + name);
    } else if (!expected->is_string() || !same_text(expected->as_string(), *digest)) {
      report.push_back(std::string(report_line::kChanged) + name);
    }
  }
  return report;
}

std::expected<std::string, ResourceShortage> read_installed_version(
    const std::string& install_dir) {
  const std::string built_in(built_in_version());
  const auto opened = open_manifest(install_dir, owner_keys());
  if (!opened) return std::unexpected(opened.error());
  const auto& payload = *opened;
  if (!payload || !is_string(payload->find("kind"), kManifestKind)) return built_in;
  const json::Value* version = payload->find("version");
  if (version == nullptr || !version->is_string()) return built_in;
  std::string text(version->as_string());
  if (!parse_version(text)) return built_in;
  if (version_newer(built_in, text)) return built_in;
  return text;
}

}  // namespace

IntegrityOutcome verify_install(const std::string& install_dir, const OwnerKeys& keys) noexcept {
  try {
    return check_install(install_dir, keys);
  } catch (...) {
    // Only memory can run out on the way (std::bad_alloc).
    return std::unexpected(memory_shortage());
  }
}

std::expected<std::string, ResourceShortage> installed_version(
    const std::string& install_dir) noexcept {
  try {
    return read_installed_version(install_dir);
  } catch (...) {
    return std::unexpected(memory_shortage());
  }
}

}  // namespace zenk::update
