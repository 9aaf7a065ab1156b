/*
 * Turns the stored update state, the current time and the running version into one mode with its
 * day counts, then into a JSON reply. The order of the tests in decide is the precedence, so a
 * later condition is looked at only when the earlier ones fail. Nothing is kept between calls, and
 * the sums of times saturate.
 */
#include "vault/src/update/decision.h"

#include <limits>

#include "update/trust/version.h"

namespace zenk::update {
namespace {

// Stored times come from the caller's state; a huge one must not wrap.
std::uint64_t plus(std::uint64_t a, std::uint64_t b) noexcept {
  // The limit is tested by subtraction, because a + b would already have wrapped before it could
  // be compared.
  return a > std::numeric_limits<std::uint64_t>::max() - b
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

// ceil(max(0, until - now) / kDay)
std::uint64_t days_left(std::uint64_t until, std::uint64_t now) noexcept {
  if (until <= now) return 0;
  const std::uint64_t left = until - now;
  // A part day counts as a whole one: 86400 seconds left give 1, 90000 give 1 + 1 = 2.
  return left / kDay + (left % kDay != 0 ? 1 : 0);
}

}  // namespace

std::string_view mode_text(Mode mode) noexcept {
  switch (mode) {
    case Mode::kClock: return "clock";
    case Mode::kOffline: return "offline";
    case Mode::kStop: return "stop";
    case Mode::kBlocked: return "blocked";
    case Mode::kUpdateRequired: return "update-required";
    case Mode::kOk: return "ok";
  }
  return "ok";  // unreachable: the switch covers every mode
}

Decision decide(const State& state, std::uint64_t now, std::string_view version) {
  Decision d;
  if (state.latest && version_newer(state.latest->version, version)) d.update = state.latest;
  const std::uint64_t offline_at = plus(state.last_ok, kOfflineAllowance);
  d.offline_days_left = days_left(offline_at, now);

  // The hour is added to now, since max_now - 3600 would wrap for a small max_now. With max_now
  // 10000, a now of 6400 passes and 6399 gives kClock.
  if (plus(now, kClockStepTolerance) < state.max_now) {
    d.mode = Mode::kClock;
  } else if (state.last_ok == 0 || now >= offline_at) {
    d.mode = Mode::kOffline;
  } else if (state.stop) {
    d.mode = Mode::kStop;
    d.message = state.stop->message;
  } else if (state.blocked) {
    d.mode = Mode::kBlocked;
    d.message = state.block_message;
  } else if (!state.min_version.empty() && version_newer(state.min_version, version)) {
    const std::uint64_t grace_end = plus(state.min_since, kMinVersionGrace);
    const bool in_grace = now < grace_end;
    const bool in_install_grace =
        state.install_failed_at != 0 && now < plus(state.install_failed_at, kFailedInstallGrace);
    if (in_grace || in_install_grace) {
      // When only the failed install still holds this open, grace_end has passed, so the count is
      // 0 although the mode is kOk.
      d.mode = Mode::kOk;
      d.grace_days_left = days_left(grace_end, now);
    } else {
      d.mode = Mode::kUpdateRequired;
      d.grace_days_left = 0;
    }
  } else {
    d.mode = Mode::kOk;
  }
  return d;
}

json::Value decision_value(const Decision& decision) {
  using json::Value;
  Value v = Value::object();
  v.set("mode", Value::string(mode_text(decision.mode)));
  v.set("message", Value::string(decision.message));
  if (decision.update) {
    Value update = Value::object();
    update.set("version", Value::string(decision.update->version));
    update.set("url", Value::string(decision.update->url));
    update.set("sha256", Value::string(decision.update->sha256));
    update.set("size", Value::number(decision.update->size));
    v.set("update", std::move(update));
  } else {
    v.set("update", Value());
  }
  // Null means that decide did not reach the minimum-version branch; a count of 0 is still sent as
  // a number.
  v.set("graceDaysLeft",
        decision.grace_days_left ? Value::number(*decision.grace_days_left) : Value());
  v.set("offlineDaysLeft", Value::number(decision.offline_days_left));
  return v;
}

}  // namespace zenk::update
