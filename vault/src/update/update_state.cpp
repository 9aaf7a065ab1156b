/*
 * Converts the update state to and from its JSON record and makes fresh states. Reading runs in
 * two stages: members_of picks the wanted members out of an object by name, then the read helpers
 * check each type and copy the value into a field. read_optional adds the null case for nested
 * objects and hands them to their own readers. A failure at any depth travels up as an empty
 * optional, so a caller of state_from_json gets a complete state or nothing. Writing and reading
 * name the same members, so a change to the record has to be made on both sides.
 */
#include "vault/src/update/update_state.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>
#include <vector>

#include "common/codec/base64.h"

namespace zenk::update {
namespace {

using json::Value;

// The values of the members `names` of an object, null where absent. Fails
// when `value` is not an object or one of the names occurs twice.
template <std::size_t N>
std::optional<std::array<const Value*, N>> members_of(
    const Value& value, const std::array<std::string_view, N>& names) {
  if (!value.is_object()) return std::nullopt;
  // The braces set each slot to null, which both the duplicate test below and the callers' test
  // for an absent member rely on.
  std::array<const Value*, N> found{};
  for (const json::Member& member : value.as_object()) {
    const auto it = std::find(names.begin(), names.end(), std::string_view(member.name));
    // Unknown names are skipped before the duplicate test, so a repeated unknown member is not
    // refused here.
    if (it == names.end()) continue;
    const Value*& slot = found[static_cast<std::size_t>(it - names.begin())];
    if (slot != nullptr) return std::nullopt;
    // The slot borrows from `value`, so the result may be used only while that JSON value is alive
    // and unchanged.
    slot = &member.value;
  }
  return found;
}

// The read overloads are picked by the type of the target field, and they leave `out` untouched
// when they fail.
bool read(const Value* value, std::uint64_t& out) {
  if (value == nullptr) return false;
  const std::optional<std::uint64_t> n = value->as_u64();
  if (!n) return false;
  out = *n;
  return true;
}

bool read(const Value* value, bool& out) {
  if (value == nullptr || !value->is_bool()) return false;
  out = value->as_bool();
  return true;
}

bool read(const Value* value, std::string& out) {
  if (value == nullptr || !value->is_string()) return false;
  // Copying by pointer and length keeps zero bytes inside the text.
  out.assign(value->as_string().data(), value->as_string().size());
  return true;
}

// An optional object member: absent and null give nothing, an object is
// read by `read_object`, anything else (or an object it refuses) fails.
template <typename T, typename Reader>
bool read_optional(const Value* value, std::optional<T>& out, Reader read_object) {
  // Cleared first, so an absent or null member gives an empty optional whatever `out` held before.
  out.reset();
  if (value == nullptr || value->is_null()) return true;
  std::optional<T> inner = read_object(*value);
  if (!inner) return false;
  out = std::move(inner);
  return true;
}

std::optional<MainKey> read_main_key(const Value& value) {
  const auto f = members_of(value, std::array<std::string_view, 2>{"seq", "key"});
  if (!f) return std::nullopt;
  MainKey key;
  std::string text;
  if (!read((*f)[0], key.seq) || !read((*f)[1], text)) return std::nullopt;
  // The length is checked where the key is used (open_trusted's "main key").
  auto bytes = codec::base64_decode<std::vector<std::uint8_t>>(text);
  // Text that is not Base64 refuses the key, and through read_optional the whole state, instead of
  // passing for an absent key.
  if (!bytes) return std::nullopt;
  key.key = std::move(*bytes);
  return key;
}

std::optional<Stop> read_stop(const Value& value) {
  const auto f = members_of(value, std::array<std::string_view, 2>{"id", "message"});
  Stop stop;
  // `f` is tested first, because the later operands dereference it.
  if (!f || !read((*f)[0], stop.id) || !read((*f)[1], stop.message)) return std::nullopt;
  return stop;
}

std::optional<Release> read_release(const Value& value) {
  const auto f =
      members_of(value, std::array<std::string_view, 4>{"version", "url", "sha256", "size"});
  Release release;
  if (!f || !read((*f)[0], release.version) || !read((*f)[1], release.url) ||
      !read((*f)[2], release.sha256) || !read((*f)[3], release.size)) {
    return std::nullopt;
  }
  return release;
}

}  // namespace

State new_update_state(std::uint64_t now, FreshState kind) {
  State state;
  state.created = now;
  // With `now` = 1000, kNew gives created, last_ok and max_now all 1000, while kUntrusted gives
  // 1000, 0 and 1000.
  state.last_ok = kind == FreshState::kNew ? now : 0;
  state.max_now = now;
  return state;
}

Value state_to_json(const State& state) {
  // The order of the set calls is the stored order, so moving one changes the written text.
  Value v = Value::object();
  v.set("created", Value::number(state.created));
  v.set("last_ok", Value::number(state.last_ok));
  v.set("last_issued", Value::number(state.last_issued));
  v.set("max_now", Value::number(state.max_now));
  if (state.main) {
    Value main = Value::object();
    main.set("seq", Value::number(state.main->seq));
    main.set("key", Value::adopt_string(codec::base64_encode<json::String>(state.main->key)));
    v.set("main", std::move(main));
  } else {
    // An explicit null keeps all fourteen members in every record, whether or not a value exists.
    v.set("main", Value());
  }
  if (state.stop) {
    Value stop = Value::object();
    stop.set("id", Value::string(state.stop->id));
    stop.set("message", Value::string(state.stop->message));
    v.set("stop", std::move(stop));
  } else {
    v.set("stop", Value());
  }
  v.set("blocked", Value::boolean(state.blocked));
  v.set("block_message", Value::string(state.block_message));
  v.set("min_version", Value::string(state.min_version));
  v.set("min_since", Value::number(state.min_since));
  if (state.latest) {
    Value latest = Value::object();
    latest.set("version", Value::string(state.latest->version));
    latest.set("url", Value::string(state.latest->url));
    latest.set("sha256", Value::string(state.latest->sha256));
    latest.set("size", Value::number(state.latest->size));
    v.set("latest", std::move(latest));
  } else {
    v.set("latest", Value());
  }
  v.set("latest_envelope", Value::string(state.latest_envelope));
  v.set("install_failed_at", Value::number(state.install_failed_at));
  v.set("install_error", Value::string(state.install_error));
  return v;
}

std::optional<State> state_from_json(const Value& value) {
  // The positions here are the indices used on `m` below: "main" is m[4] and "latest" is m[10]. A
  // name added in the middle shifts all later indices, and swapping two names of the same type
  // would still compile but fill the wrong fields.
  static constexpr std::array<std::string_view, 14> kNames = {
      "created",     "last_ok",   "last_issued", "max_now",         "main",
      "stop",        "blocked",   "block_message", "min_version",   "min_since",
      "latest",      "latest_envelope", "install_failed_at", "install_error"};
  const auto f = members_of(value, kNames);
  if (!f) return std::nullopt;
  const auto& m = *f;
  State s;
  // The chain stops at the first member that fails. By then `s` may be partly filled, but it is
  // local and is dropped.
  const bool ok = read(m[0], s.created) && read(m[1], s.last_ok) &&
                  read(m[2], s.last_issued) && read(m[3], s.max_now) &&
                  read_optional(m[4], s.main, read_main_key) &&
                  read_optional(m[5], s.stop, read_stop) && read(m[6], s.blocked) &&
                  read(m[7], s.block_message) && read(m[8], s.min_version) &&
                  read(m[9], s.min_since) && read_optional(m[10], s.latest, read_release) &&
                  read(m[11], s.latest_envelope) && read(m[12], s.install_failed_at) &&
                  read(m[13], s.install_error);
  if (!ok) return std::nullopt;
  return s;
}

}  // namespace zenk::update
