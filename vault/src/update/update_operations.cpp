/*
 * Builds the JSON replies of the update operations from values passed in. Those that carry a state
 * open the sealed text or choose among copies, change the state in memory and finish in
 * state_reply, which takes the decision and the new sealed text from that one state, so changes
 * must come before that call. Text that does not open leads to a fresh untrusted state, except in
 * file_ok_reply, which refuses it.
 */
#include "vault/src/update/update_operations.h"

#include <algorithm>
#include <string>
#include <utility>

#include "vault/src/update/decision.h"
#include "vault/src/update/installer_file.h"
#include "vault/src/update/release.h"
#include "vault/src/update/sealed_state.h"

namespace zenk::update {
namespace {

using json::Value;

// There is no default label, so a compiler that warns about unhandled enumerators points here when
// LoadStatus grows.
std::string_view status_text(LoadStatus status) noexcept {
  switch (status) {
    case LoadStatus::kOk: return "ok";
    case LoadStatus::kNew: return "new";
    case LoadStatus::kUntrusted: return "untrusted";
  }
  return "untrusted";  // unreachable: the switch covers every status
}

// The members every state-carrying reply has. A sealing failure leaves
// "state" empty; the decision still comes from the state in memory.
Value state_reply(const UpdateContext& context, const State& state, std::string_view version) {
  // context.provider must be set by now: it is dereferenced for sealing, and its default is null.
  Value reply = Value::object();
  reply.set("decision", decision_value(decide(state, context.now, version)));
  auto sealed = seal_update_state(state, *context.provider);
  reply.set("state", Value::string(sealed ? std::string_view(*sealed) : std::string_view()));
  return reply;
}

// The mark never moves back: with max_now 500, a now of 400 leaves 500 and a now of 600 gives 600.
void raise_clock_mark(State& state, std::uint64_t now) {
  state.max_now = std::max(state.max_now, now);
}

// The stored state, or the untrusted fresh one (never a repaired copy).
State opened_or_untrusted(const UpdateContext& context, std::string_view state_text) {
  std::optional<State> opened = open_update_state(state_text, *context.provider);
  if (opened) return std::move(*opened);
  return new_update_state(context.now, FreshState::kUntrusted);
}

// For refusals without a state; check_reply builds its own, because its refusal also carries state
// and decision.
Value failed(std::string_view error) {
  Value reply = Value::object();
  reply.set("ok", Value::boolean(false));
  reply.set("error", Value::string(error));
  return reply;
}

}  // namespace

Value load_reply(const UpdateContext& context, std::span<const std::string_view> copies,
                 std::string_view version) {
  LoadedState loaded = choose_state(copies, context.now, *context.provider);
  // A fresh state needs no raise, as it is created with max_now equal to now.
  if (loaded.status == LoadStatus::kOk) raise_clock_mark(loaded.state, context.now);
  Value reply = state_reply(context, loaded.state, version);
  reply.set("status", Value::string(status_text(loaded.status)));
  return reply;
}

Value tick_reply(const UpdateContext& context, std::string_view state_text,
                 std::string_view version) {
  std::optional<State> opened = open_update_state(state_text, *context.provider);
  // Handled here and not through opened_or_untrusted, which would hide whether the text opened;
  // "status" is added in this case alone.
  if (!opened) {
    Value reply =
        state_reply(context, new_update_state(context.now, FreshState::kUntrusted), version);
    reply.set("status", Value::string(status_text(LoadStatus::kUntrusted)));
    return reply;
  }
  raise_clock_mark(*opened, context.now);
  return state_reply(context, *opened, version);
}

Value keys_reply(const OwnerKeys& keys) {
  Value reply = Value::object();
  reply.set("placeholder", Value::boolean(has_placeholder(keys)));
  reply.set("test", Value::boolean(keys.test.has_value()));
  return reply;
}

Value check_reply(const UpdateContext& context, std::string_view state_text,
                  std::string_view envelope, std::string_view version) {
  State state = opened_or_untrusted(context, state_text);
  auto next = apply_release(state, envelope, context.keys, context.now, version, context.hosts);
  if (next) {
    Value reply = state_reply(context, *next, version);
    reply.set("ok", Value::boolean(true));
    return reply;
  }
  // A refused envelope still moves the clock mark, so the caller should store this reply's state
  // too.
  raise_clock_mark(state, context.now);
  Value reply = state_reply(context, state, version);
  reply.set("ok", Value::boolean(false));
  reply.set("error", Value::string(next.error().display_text()));
  return reply;
}

Value file_ok_reply(const UpdateContext& context, std::string_view state_text,
                    std::string_view path) {
  std::optional<State> state = open_update_state(state_text, *context.provider);
  if (!state) return failed("state");
  if (!state->latest) return failed("no update");
  // Refers into `state`, which must stay alive and unchanged until the reply is built.
  const Release& release = *state->latest;
  // apply_release stores the digest in lower case; lower it again for a
  // state written otherwise, as the file check expects.
  std::string sha256 = release.sha256;
  // Changes only A to Z, whatever the locale: 'F' becomes 'f', while digits stay as they are.
  std::transform(sha256.begin(), sha256.end(), sha256.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  auto checked = check_installer_file(std::string(path), release.size, sha256);
  if (!checked) return failed(checked.error().display_text());
  Value reply = Value::object();
  reply.set("ok", Value::boolean(true));
  reply.set("envelope", Value::string(state->latest_envelope));
  reply.set("version", Value::string(release.version));
  return reply;
}

Value install_result_reply(const UpdateContext& context, std::string_view state_text, bool ok,
                           std::string_view error, std::string_view version) {
  State state = opened_or_untrusted(context, state_text);
  // Either branch sets both fields, so an old error text never stays beside a new time.
  if (ok) {
    state.install_failed_at = 0;
    state.install_error.clear();
  } else {
    state.install_failed_at = context.now;
    state.install_error = std::string(utf8_prefix(error, kMaxInstallErrorChars));
  }
  return state_reply(context, state, version);
}

std::string_view utf8_prefix(std::string_view text, std::size_t count) noexcept {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A character starts at every byte that is not a continuation byte.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // Cuts just before the character after the last one wanted. For the bytes C3 A9 61 and count
      // 1, C3 raises seen to 1, A9 is skipped as a continuation, and 61 finds seen equal to count,
      // so the first two bytes are returned. The result views `text` and must not outlive it.
      if (seen == count) return text.substr(0, i);
      ++seen;
    }
  }
  return text;
}

}  // namespace zenk::update
