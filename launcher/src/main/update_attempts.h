// How often the update worker has tried to install one staged release.
//
// A release that installs but never confirms (an installer that always
// fails, a manifest of another version, damage the release cannot mend)
// would otherwise be tried at every start for ever. The record lets a start
// by the user try it again, a bounded number of times, and names the release
// by the digest of its envelope text, so a release that the browser side
// stages anew starts from zero.
#ifndef ZENK_LAUNCHER_SRC_MAIN_UPDATE_ATTEMPTS_H_
#define ZENK_LAUNCHER_SRC_MAIN_UPDATE_ATTEMPTS_H_

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace zenk::launcher {

// The record in the update folder: {"attempts":N,"envelope":"<sha256 hex>"},
// written compactly and atomically.
inline constexpr std::string_view kAttemptsName = "attempts.json";

// After this many attempts at one release that did not confirm, the launcher
// stops attempting it until another is staged.
inline constexpr std::uint64_t kMostUpdateAttempts = 3;

// release_fingerprint is the lower-case SHA-256 hex of `envelope_text`, or
// nothing when the digest cannot be taken.
std::optional<std::string> release_fingerprint(std::string_view envelope_text);

// attempts_made is the number of attempts recorded in `update_folder` for the
// release `fingerprint`: 0 when the record is absent, unreadable, malformed
// or about another release.
std::uint64_t attempts_made(const std::string& update_folder, std::string_view fingerprint);

// record_attempts makes the record say `attempts` for `fingerprint`; the old
// record stays whole when that fails. Errors are OS error codes.
std::expected<void, int> record_attempts(const std::string& update_folder,
                                         std::string_view fingerprint, std::uint64_t attempts);

// forget_attempts deletes the record; a failure is ignored.
void forget_attempts(const std::string& update_folder);

}  // namespace zenk::launcher

#endif  // ZENK_LAUNCHER_SRC_MAIN_UPDATE_ATTEMPTS_H_
