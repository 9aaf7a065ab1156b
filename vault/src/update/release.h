// Applying a signed release announcement to the update state.
//
// The announcement is the payload of a signed envelope: {"kind": "release",
// "issued": N, "version": V, and optionally "stop": {"id", "message"},
// "blocked": [versions], "blockMessage", "minVersion", and, when V is newer
// than the running version, "url", "sha256" (64 hex digits, either case) and
// "size" (> 0)}.
#ifndef ZENK_VAULT_SRC_UPDATE_RELEASE_H_
#define ZENK_VAULT_SRC_UPDATE_RELEASE_H_

#include <cstdint>
#include <expected>
#include <string_view>

#include "update/trust/owner_keys.h"
#include "update/trust/update_error.h"
#include "vault/src/update/download_url.h"
#include "vault/src/update/update_state.h"

namespace zenk::update {

inline constexpr std::string_view kReleaseKind = "release";

// The kFormat details raised here.
namespace format_detail {
inline constexpr std::string_view kIssued = "issued";
inline constexpr std::string_view kReleaseDownload = "release download";
}  // namespace format_detail

// apply_release returns `state` after accepting the announcement in
// `envelope` at `now` for the running `version`, or the first failure, in
// this order:
//   1. open_trusted with `keys` and the state's remembered main key; its
//      errors as they are;
//   2. the payload's "kind" must be the string "release": else WrongKind;
//   3. "issued" must be an unsigned integer: else Format "issued";
//   4. it must not be below last_issued (equal is accepted): else
//      OlderThanAccepted;
//   5. "version" (a string, else "") must be a version: else Version.
// Then the new state is the old one with last_ok = now, last_issued =
// issued, max_now = now (even when the stored mark was greater); the rotated main key when the check reported one; the stop
// switch when "stop" is an object (its non-string members empty), else
// none; blocked when the trimmed running version equals a trimmed string of
// "blocked", with "blockMessage"; min_version = "minVersion", and min_since
// kept when both the old and the new minimum are above the running version
// (and min_since was set), now when only the new one is, 0 otherwise.
// When the announced version is not newer than the running one, "latest"
// and "latest_envelope" are cleared and nothing else is checked.
// Otherwise "sha256" lower-cased must be 64 hex digits, "size" an unsigned
// integer above 0 and "url" pass download_url_allowed (the loopback rule
// only when `keys` holds a test key): else Format "release download", and
// the new state is dropped. On success "latest" is the release with the
// digest in lower case and "latest_envelope" the envelope text as received.
[[nodiscard]] std::expected<State, UpdateError> apply_release(
    const State& state, std::string_view envelope, const OwnerKeys& keys, std::uint64_t now,
    std::string_view version, const DownloadHosts& hosts);

}  // namespace zenk::update

#endif  // ZENK_VAULT_SRC_UPDATE_RELEASE_H_
