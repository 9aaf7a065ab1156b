// The decision: what the browser should do now, given the update state, the
// time and the running version.
#ifndef ZENK_VAULT_SRC_UPDATE_DECISION_H_
#define ZENK_VAULT_SRC_UPDATE_DECISION_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/json/value.h"
#include "vault/src/update/update_state.h"

namespace zenk::update {

// The time rules, in seconds.
inline constexpr std::uint64_t kOfflineAllowance = 604800;     // 7 days after the last good check
inline constexpr std::uint64_t kClockStepTolerance = 3600;     // clock set back by at most 1 hour
inline constexpr std::uint64_t kMinVersionGrace = 259200;      // 3 days before a minimum is enforced
inline constexpr std::uint64_t kFailedInstallGrace = 86400;    // 1 more day after a failed install
inline constexpr std::uint64_t kDay = 86400;                   // day counts round up

// The modes, in order of precedence.
enum class Mode : std::uint8_t {
  kClock,           // the clock was set back by more than an hour
  kOffline,         // no announcement accepted within the allowance
  kStop,            // the stop switch is set
  kBlocked,         // the running version is blocked
  kUpdateRequired,  // below the minimum version and out of grace
  kOk,
};

// The mode's text in replies: "clock", "offline", "stop", "blocked",
// "update-required", "ok".
std::string_view mode_text(Mode mode) noexcept;

struct Decision {
  Mode mode = Mode::kOk;
  std::string message;                          // stop or block message, else empty
  std::optional<Release> update;                // the stored release, when newer than running
  std::optional<std::uint64_t> grace_days_left; // only while a minimum above running is in force
  std::uint64_t offline_days_left = 0;

  friend bool operator==(const Decision&, const Decision&) = default;
};

// decide computes the decision. "update" is the stored release when it is
// newer than `version`, whatever the mode; offline_days_left counts whole
// days of the allowance left, rounded up. The mode is the first that holds:
// kClock when now + 1 hour < max_now; kOffline unless last_ok is not 0 and
// now < last_ok + 7 days; kStop with its message; kBlocked with the block
// message; while min_version is newer than `version`: kOk with the grace
// days left (rounded up) while now < min_since + 3 days or, after a failed
// install, now < install_failed_at + 1 day, else kUpdateRequired with 0
// days; otherwise kOk. Sums saturate rather than wrap.
Decision decide(const State& state, std::uint64_t now, std::string_view version);

// decision_value is the reply member: {"mode", "message", "update": release
// object or null, "graceDaysLeft": number or null, "offlineDaysLeft"}.
json::Value decision_value(const Decision& decision);

}  // namespace zenk::update

#endif  // ZENK_VAULT_SRC_UPDATE_DECISION_H_
