// UpdateError: the failures of the update-trust module (envelope checks, the
// update state and operations, the staged update and the integrity check).
#ifndef ZENK_UPDATE_TRUST_UPDATE_ERROR_H_
#define ZENK_UPDATE_TRUST_UPDATE_ERROR_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace zenk::update {

enum class UpdateErrorKind : std::uint8_t {
  kFormat,             // malformed envelope or payload; carries a detail
  kSignature,          // unknown signer, unusable key or signature, or a bad signature
  kRevokedKey,         // signed "main" with the embedded key after a rotation
  kOlderThanAccepted,  // an announcement older than one already accepted
  kWrongKind,          // the payload's "kind" is not the expected one
  kVersion,            // a version text that cannot be used
  kFile,               // a downloaded file failed its checks; carries a detail
};

// The details of kFormat that the envelope checks raise. Callers add their
// own for the payloads they read ("issued", "release download").
namespace format_detail {
inline constexpr std::string_view kNotJson = "not JSON";
inline constexpr std::string_view kNotSignedFile = "not a signed Zenk file";
inline constexpr std::string_view kFormat = "format";
inline constexpr std::string_view kPayload = "payload";
inline constexpr std::string_view kPayloadJson = "payload JSON";
inline constexpr std::string_view kMainKey = "main key";
inline constexpr std::string_view kKeyUpdateMain = "key-update main";
}  // namespace format_detail

struct UpdateError {
  UpdateErrorKind kind = UpdateErrorKind::kFormat;
  std::string detail;  // kFormat and kFile only; empty for the others

  static UpdateError format(std::string_view detail) {
    return {UpdateErrorKind::kFormat, std::string(detail)};
  }
  static UpdateError signature() { return {UpdateErrorKind::kSignature, {}}; }
  static UpdateError revoked_key() { return {UpdateErrorKind::kRevokedKey, {}}; }
  static UpdateError older_than_accepted() { return {UpdateErrorKind::kOlderThanAccepted, {}}; }
  static UpdateError wrong_kind() { return {UpdateErrorKind::kWrongKind, {}}; }
  static UpdateError version() { return {UpdateErrorKind::kVersion, {}}; }
  static UpdateError file(std::string_view detail) {
    return {UpdateErrorKind::kFile, std::string(detail)};
  }

  // The fixed text that replies, message boxes and result files carry:
  // "format: " + detail, "signature", "revoked key",
  // "older than a file already accepted", "wrong kind", "version",
  // "file: " + detail.
  std::string display_text() const;

  friend bool operator==(const UpdateError&, const UpdateError&) = default;
};

}  // namespace zenk::update

#endif  // ZENK_UPDATE_TRUST_UPDATE_ERROR_H_
