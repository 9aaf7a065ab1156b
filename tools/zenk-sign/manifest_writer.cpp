#include "tools/zenk-sign/manifest_writer.h"

#include <optional>
#include <vector>

#include "common/codec/utf8.h"
#include "common/json/value.h"
#include "common/json/writer.h"
#include "common/platform/os_error.h"
#include "common/platform/path.h"
#include "common/platform/temp_file_names.h"
#include "common/platform/whole_file.h"
#include "tools/zenk-sign/envelope_writer.h"
#include "update/integrity/integrity_check.h"
#include "update/integrity/integrity_hash.h"
#include "update/integrity/integrity_walk.h"
#include "update/trust/version.h"

namespace zenk::sign {

namespace {

// How many stray files the refusal names; it counts the rest.
constexpr std::size_t kStrayFilesNamed = 5;

// The refusal of a folder that holds temp files of interrupted writes, or
// nothing when it holds none.
std::optional<std::string> stray_files_refusal(const std::string& install_dir,
                                               const std::vector<update::InstallFile>& walked) {
  std::vector<std::string_view> strays;
  for (const auto& file : walked) {
    const std::size_t cut = file.path.rfind('/');
    const std::string_view name = std::string_view(file.path).substr(cut + 1);  // npos + 1 == 0
    if (platform::parse_temp_file_name(name)) strays.push_back(file.path);
  }
  if (strays.empty()) return std::nullopt;
  std::string text = install_dir + ": holds files left by interrupted writes (remove them, then "
                                   "sign again): ";
  for (std::size_t i = 0; i < strays.size() && i < kStrayFilesNamed; ++i) {
    if (i != 0) text += ", ";
    text += strays[i];
  }
  if (strays.size() > kStrayFilesNamed) {
    text += " and " + std::to_string(strays.size() - kStrayFilesNamed) + " more";
  }
  return text;
}

}  // namespace

std::expected<std::string, std::string> manifest_payload(const std::string& install_dir,
                                                         std::string_view version) {
  if (!update::parse_version(version)) {
    return std::unexpected("not a version (major.minor.patch): " + std::string(version));
  }
  auto walked = update::list_install_files(install_dir);
  if (!walked) return std::unexpected(install_dir + ": " + platform::os_error_text(walked.error()));
  // Such a file belongs to no release: listed, it would ship in every
  // installation and fail the check as changed or missing once anyone
  // removed it. (Skipped names count too: nothing in a release folder may
  // look like one.)
  if (auto refusal = stray_files_refusal(install_dir, *walked)) return std::unexpected(*refusal);

  std::vector<update::InstallFile> to_hash;
  for (auto& file : *walked) {
    if (update::skipped_by_walk(file.path)) continue;
    if (!codec::is_valid_utf8(file.path)) {
      return std::unexpected("file name is not UTF-8: " + file.path);
    }
    to_hash.push_back(std::move(file));
  }
  json::Value files = json::Value::object();
  // hash_listed_files returns the names sorted, as the walk gave them.
  for (auto& [name, digest] : update::hash_listed_files(install_dir, to_hash)) {
    if (!digest) {
      return std::unexpected(platform::join_path(install_dir, name) + ": " +
                             platform::os_error_text(digest.error()));
    }
    files.set(name, json::Value::string(*digest));
  }

  json::Value payload = json::Value::object();
  payload.set("kind", json::Value::string(update::kManifestKind));
  payload.set("hash", json::Value::string(update::kManifestHash));
  payload.set("version", json::Value::string(version));
  payload.set("files", std::move(files));
  const json::String text = json::to_text(payload, json::MemberOrder::kAsInserted);
  return std::string(text.begin(), text.end());
}

std::expected<void, std::string> write_manifest(const std::string& install_dir,
                                                const crypto::Ed25519KeyPair& key,
                                                std::string_view signer, std::string_view version) {
  KeyFileSigner signer_key(crypto::Ed25519KeyPair{key.public_key, key.secret_key.clone()});
  return write_manifest(install_dir, signer_key, signer, version);
}

std::expected<void, std::string> write_manifest(const std::string& install_dir, Signer& key,
                                                std::string_view signer, std::string_view version) {
  const std::string path = platform::join_path(install_dir, update::kManifestName);
  // The new manifests of earlier runs that were killed part way are the
  // write's own to remove, which it does anyway; done before the walk, they
  // are neither listed nor refused as strays.
  platform::remove_stale_temp_files(path, platform::TempFileKind::kReplacement);
  auto payload = manifest_payload(install_dir, version);
  if (!payload) return std::unexpected(payload.error());
  auto envelope = make_envelope(key, signer, as_bytes(*payload));
  if (!envelope) return std::unexpected(envelope.error());
  const json::String text = json::to_text(*envelope, json::MemberOrder::kAsInserted);
  if (auto written = platform::write_whole_file(path, std::string_view(text.data(), text.size()));
      !written) {
    return std::unexpected(path + ": " + platform::os_error_text(written.error()));
  }
  return {};
}

}  // namespace zenk::sign
