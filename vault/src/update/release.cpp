/*
 * Applies a signed announcement to the update state. The envelope is opened against the owner keys
 * and the stored main key, then its kind, issue time and version are checked before any field is
 * taken over. The changes are made on a copy of the state, so an error at any point leaves the
 * caller's state as it was. On success the caller gets the whole new state, which decide later
 * reads.
 */
#include "vault/src/update/release.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "common/codec/ascii_case.h"
#include "common/codec/white_space.h"
#include "update/trust/envelope.h"
#include "update/trust/version.h"

namespace zenk::update {
namespace {

using json::Value;

constexpr std::size_t kSha256HexDigits = 64;

std::optional<Stop> stop_switch(const Value& payload) {
  const Value* stop = payload.find("stop");
  // A missing or malformed stop gives nullopt, and since the result is assigned to the new state,
  // it also clears a stop set earlier.
  if (stop == nullptr || !stop->is_object()) return std::nullopt;
  return Stop{std::string(json::string_member(*stop, "id")), std::string(json::string_member(*stop, "message"))};
}

bool version_blocked(const Value& payload, std::string_view version) {
  const Value* blocked = payload.find("blocked");
  if (blocked == nullptr || !blocked->is_array()) return false;
  // Versions are matched as trimmed text, not by version order, so two spellings of one version do
  // not match.
  const std::string_view running = codec::trim_white_space(version);
  return std::any_of(blocked->as_array().begin(), blocked->as_array().end(), [&](const Value& v) {
    return v.is_string() && codec::trim_white_space(v.as_string()) == running;
  });
}

// A member that is an unsigned integer, else 0.
std::uint64_t unsigned_or_zero(const Value& object, std::string_view name) {
  const Value* member = object.find(name);
  if (member == nullptr) return 0;
  return member->as_u64().value_or(0);
}

// The digest in lower case when it is 64 hex digits in either case.
std::optional<std::string> lower_hex_digest(std::string_view text) {
  if (text.size() != kSha256HexDigits) return std::nullopt;
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Lowering before the range test lets one test cover both letter cases and gives the stored
    // digest a single form.
    c = codec::ascii_lower(c);
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
    out.push_back(c);
  }
  return out;
}

}  // namespace

std::expected<State, UpdateError> apply_release(const State& state, std::string_view envelope,
                                                const OwnerKeys& keys, std::uint64_t now,
                                                std::string_view version,
                                                const DownloadHosts& hosts) {
  auto checked = open_trusted(envelope, keys, state.main);
  if (!checked) return std::unexpected(std::move(checked.error()));
  const Value& payload = checked->payload;

  const Value* kind = payload.find("kind");
  if (kind == nullptr || !kind->is_string() || kind->as_string() != kReleaseKind) {
    return std::unexpected(UpdateError::wrong_kind());
  }
  const Value* issued_member = payload.find("issued");
  const std::optional<std::uint64_t> issued =
      issued_member != nullptr ? issued_member->as_u64() : std::nullopt;
  if (!issued) return std::unexpected(UpdateError::format(format_detail::kIssued));
  // Only a strictly older issue time is refused; an equal one passes, so the same announcement can
  // be applied again and renews last_ok.
  if (*issued < state.last_issued) return std::unexpected(UpdateError::older_than_accepted());
  const std::string_view announced = json::string_member(payload, "version");
  // The version must parse even when it turns out not to be newer than the running one.
  if (!parse_version(announced)) return std::unexpected(UpdateError::version());

  State next = state;
  next.last_ok = now;
  next.last_issued = *issued;
  next.max_now = now;
  // With a main_seq of 0 the main key copied from the old state stays in place.
  if (checked->main_seq != 0) {
    next.main = MainKey{checked->main_seq,
                        std::vector<std::uint8_t>(checked->main_key.begin(), checked->main_key.end())};
  }
  next.stop = stop_switch(payload);
  next.blocked = version_blocked(payload, version);
  next.block_message = std::string(json::string_member(payload, "blockMessage"));

  const std::string_view min_version = json::string_member(payload, "minVersion");
  if (!min_version.empty() && version_newer(min_version, version)) {
    // The grace period starts once. If the stored minimum was already above the running version,
    // raising it further keeps the old min_since, so repeated announcements cannot push the
    // deadline back.
    const bool already_below = !state.min_version.empty() && state.min_since != 0 &&
                               version_newer(state.min_version, version);
    if (!already_below) next.min_since = now;
  } else {
    // Zero marks that no grace period is running, so a later minimum above the running version
    // starts a new one.
    next.min_since = 0;
  }
  next.min_version = std::string(min_version);

  // With nothing newer to offer, the stored release and its envelope are dropped together, and the
  // download fields are not looked at.
  if (!version_newer(announced, version)) {
    next.latest.reset();
    next.latest_envelope.clear();
    return next;
  }

  const std::optional<std::string> sha256 = lower_hex_digest(json::string_member(payload, "sha256"));
  const std::uint64_t size = unsigned_or_zero(payload, "size");
  const std::string_view url = json::string_member(payload, "url");
  // A missing size reads as 0 and is refused here. Refusal discards the whole copy, including the
  // stop, block and minimum fields set above.
  if (!sha256 || size == 0 || !download_url_allowed(url, hosts, keys.test.has_value())) {
    return std::unexpected(UpdateError::format(format_detail::kReleaseDownload));
  }
  next.latest = Release{std::string(announced), std::string(url), *sha256, size};
  next.latest_envelope = std::string(envelope);
  return next;
}

}  // namespace zenk::update
