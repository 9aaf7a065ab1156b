// The update state: what the update operations have learned from accepted
// release announcements, kept between calls by the caller (sealed, see
// sealed_state.h) and never by the library.
#ifndef ZENK_VAULT_SRC_UPDATE_UPDATE_STATE_H_
#define ZENK_VAULT_SRC_UPDATE_UPDATE_STATE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/json/value.h"
#include "update/trust/envelope.h"

namespace zenk::update {

// Stop is the stop switch of an announcement.
struct Stop {
  std::string id;
  std::string message;

  friend bool operator==(const Stop&, const Stop&) = default;
};

// Release is an announced release newer than the running version.
struct Release {
  std::string version;
  std::string url;
  std::string sha256;  // 64 lower-case hex digits when made by apply_release
  std::uint64_t size = 0;

  friend bool operator==(const Release&, const Release&) = default;
};

// State is the record, member for member; times are Unix seconds.
struct State {
  std::uint64_t created = 0;
  std::uint64_t last_ok = 0;      // last accepted announcement; 0 = never
  std::uint64_t last_issued = 0;  // "issued" of the newest accepted announcement
  std::uint64_t max_now = 0;      // greatest "now" seen: the clock mark
  std::optional<MainKey> main;    // remembered rotation of the main key
  std::optional<Stop> stop;
  bool blocked = false;
  std::string block_message;
  std::string min_version;        // empty = none
  std::uint64_t min_since = 0;    // first found below min_version; 0 = not below
  std::optional<Release> latest;
  std::string latest_envelope;    // the envelope text that announced `latest`
  std::uint64_t install_failed_at = 0;
  std::string install_error;      // at most kMaxInstallErrorChars characters

  friend bool operator==(const State&, const State&) = default;
};

// The longest install error kept, in Unicode scalar values.
inline constexpr std::size_t kMaxInstallErrorChars = 300;

// Which fresh state: a first start, or stored data that could not be opened.
enum class FreshState : std::uint8_t {
  kNew,        // the offline allowance starts now
  kUntrusted,  // no good check yet: "offline" until an announcement is accepted
};

// new_update_state returns a fresh state made at `now`: created and max_now
// are `now`, last_ok is `now` for kNew and 0 for kUntrusted, everything else
// zero, false, empty or absent.
State new_update_state(std::uint64_t now, FreshState kind);

// state_to_json returns the record as a JSON object with its members in the
// stored order ("created", "last_ok", "last_issued", "max_now", "main",
// "stop", "blocked", "block_message", "min_version", "min_since", "latest",
// "latest_envelope", "install_failed_at", "install_error"), for writing
// with json::MemberOrder::kAsInserted. Absent values are written as null;
// "main" is {"seq", "key": Base64}, "stop" {"id", "message"}, "latest"
// {"version", "url", "sha256", "size"}.
json::Value state_to_json(const State& state);

// state_from_json reads the record from `value`: an object with the members
// in any order and unknown members ignored. "main", "stop" and "latest" may
// be absent or null; every other member must be present with its type
// (unsigned integers that fit 64 bits, booleans, strings), and so must the
// members of the nested objects. Repeated names are refused by the reader
// (json::Duplicates::kRefuse) and, for the members looked at, here too.
// Nothing on any failure.
std::optional<State> state_from_json(const json::Value& value);

}  // namespace zenk::update

#endif  // ZENK_VAULT_SRC_UPDATE_UPDATE_STATE_H_
