#include "tools/zenk-sign/manifest_writer.h"

#include "common/codec/utf8.h"
#include "common/json/value.h"
#include "common/json/writer.h"
#include "common/platform/os_error.h"
#include "common/platform/path.h"
#include "common/platform/whole_file.h"
#include "tools/zenk-sign/envelope_writer.h"
#include "vault/src/update/integrity/integrity_check.h"
#include "vault/src/update/integrity/integrity_hash.h"
#include "vault/src/update/integrity/integrity_walk.h"
#include "vault/src/update/trust/version.h"

namespace zenk::sign {

std::expected<std::string, std::string> manifest_payload(const std::string& install_dir,
                                                         std::string_view version) {
  if (!update::parse_version(version)) {
    return std::unexpected("not a version (major.minor.patch): " + std::string(version));
  }
  auto walked = update::list_install_files(install_dir);
  if (!walked) return std::unexpected(install_dir + ": " + platform::os_error_text(walked.error()));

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
  auto payload = manifest_payload(install_dir, version);
  if (!payload) return std::unexpected(payload.error());
  auto envelope = make_envelope(key, signer, as_bytes(*payload));
  if (!envelope) return std::unexpected(envelope.error());
  const json::String text = json::to_text(*envelope, json::MemberOrder::kAsInserted);
  const std::string path = platform::join_path(install_dir, update::kManifestName);
  if (auto written = platform::write_whole_file(path, std::string_view(text.data(), text.size()));
      !written) {
    return std::unexpected(path + ": " + platform::os_error_text(written.error()));
  }
  return {};
}

}  // namespace zenk::sign
