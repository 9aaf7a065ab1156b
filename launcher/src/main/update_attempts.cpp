/*
 * Keeps one small JSON record in the update folder that counts the attempts at a single release.
 * The worker reads the count, stores it raised by one before it installs, and the record goes when
 * the release is withdrawn. As there is room for one release only, recording another fingerprint
 * replaces the earlier count.
 */
#include "launcher/src/main/update_attempts.h"

#include "common/codec/hex.h"
#include "common/crypto/sha256.h"
#include "common/json/reader.h"
#include "common/json/value.h"
#include "common/json/writer.h"
#include "common/platform/file_operations.h"
#include "common/platform/path.h"
#include "common/platform/whole_file.h"

namespace zenk::launcher {
namespace {

// The record is a few dozen bytes; anything much longer is not ours.
constexpr std::size_t kRecordMaxBytes = 4096;

std::string record_path(const std::string& update_folder) {
  return platform::join_path(update_folder, kAttemptsName);
}

}  // namespace

std::optional<std::string> release_fingerprint(std::string_view envelope_text) {
  const auto digest = crypto::sha256(crypto::as_bytes(envelope_text));
  if (!digest) return std::nullopt;
  return codec::hex_encode(*digest);
}

std::uint64_t attempts_made(const std::string& update_folder, std::string_view fingerprint) {
  const auto text = platform::read_whole_file(record_path(update_folder), kRecordMaxBytes);
  if (!text) return 0;
  const auto record = json::parse(*text, json::Duplicates::kRefuse);
  if (!record || !record->is_object()) return 0;
  const json::Value* release = record->find("envelope");
  // A record left by another release counts as none, so a newly staged release has its full number
  // of attempts.
  if (release == nullptr || !release->is_string() ||
      std::string_view(release->as_string()) != fingerprint) {
    return 0;
  }
  const json::Value* attempts = record->find("attempts");
  return attempts != nullptr ? attempts->as_u64().value_or(0) : 0;
}

// Stores the given total and adds nothing itself: a caller that read 1 passes 2 to count one more
// attempt.
std::expected<void, int> record_attempts(const std::string& update_folder,
                                         std::string_view fingerprint, std::uint64_t attempts) {
  json::Value record = json::Value::object();
  record.set("attempts", json::Value::number(attempts));
  record.set("envelope", json::Value::string(fingerprint));
  // The members are written in the order of the set calls above, which therefore fixes the layout
  // of the file.
  const json::String text = json::to_text(record, json::MemberOrder::kAsInserted);
  return platform::write_whole_file(record_path(update_folder),
                                    std::string_view(text.data(), text.size()));
}

void forget_attempts(const std::string& update_folder) {
  (void)platform::delete_file(record_path(update_folder));
}

}  // namespace zenk::launcher
