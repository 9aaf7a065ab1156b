#include "vault/src/ffi/update_operations.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/codec/ascii_case.h"
#include "common/codec/utf8.h"
#include "common/device_key/device_key.h"
#include "common/platform/clock.h"
#include "update/trust/installer_file.h"
#include "update/trust/owner_keys.h"
#include "vault/src/ffi/request.h"
#include "vault/src/update/decision.h"
#include "vault/src/update/download_url.h"
#include "vault/src/update/release.h"
#include "vault/src/update/sealed_state.h"

namespace zenk::ffi {
namespace {

using namespace zenk::update;

// What every operation reads besides the request: the time (read once per
// request), the key ring (built anew each time), the device key provider and
// the allowed download hosts. Nothing is kept between calls and no lock is
// taken: the state travels in the request and the reply.
struct UpdateContext {
  std::uint64_t now = 0;
  OwnerKeys keys;
  const platform::DeviceKeyProvider* provider = nullptr;
  DownloadHosts hosts;
};

UpdateContext context() {
  return UpdateContext{platform::now(), owner_keys(), &platform::device_key_provider(),
                       download_hosts()};
}

std::string_view version(const json::Value& request) {
  return request_string(request, "version");
}

std::string_view state(const json::Value& request) { return request_string(request, "state"); }

using json::Value;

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
  Value reply = Value::object();
  reply.set("decision", decision_value(decide(state, context.now, version)));
  auto sealed = seal_update_state(state, *context.provider);
  reply.set("state", Value::string(sealed ? std::string_view(*sealed) : std::string_view()));
  return reply;
}

void raise_clock_mark(State& state, std::uint64_t now) {
  state.max_now = std::max(state.max_now, now);
}

// The stored state, or the untrusted fresh one (never a repaired copy).
State opened_or_untrusted(const UpdateContext& context, std::string_view state_text) {
  std::optional<State> opened = open_update_state(state_text, *context.provider);
  if (opened) return std::move(*opened);
  return new_update_state(context.now, FreshState::kUntrusted);
}

Value failed(std::string_view error) {
  Value reply = Value::object();
  reply.set("ok", Value::boolean(false));
  reply.set("error", Value::string(error));
  return reply;
}

Value load_reply(const UpdateContext& context, std::span<const std::string_view> copies,
                 std::string_view version) {
  LoadedState loaded = choose_state(copies, context.now, *context.provider);
  if (loaded.status == LoadStatus::kOk) raise_clock_mark(loaded.state, context.now);
  Value reply = state_reply(context, loaded.state, version);
  reply.set("status", Value::string(status_text(loaded.status)));
  return reply;
}

Value tick_reply(const UpdateContext& context, std::string_view state_text,
                 std::string_view version) {
  std::optional<State> opened = open_update_state(state_text, *context.provider);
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
  const Release& release = *state->latest;
  // apply_release stores the digest in lower case; lower it again for a
  // state written otherwise, as the file check expects.
  auto checked =
      check_installer_file(std::string(path), release.size, codec::ascii_lower(release.sha256));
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
  if (ok) {
    state.install_failed_at = 0;
    state.install_error.clear();
  } else {
    state.install_failed_at = context.now;
    state.install_error = std::string(codec::utf8_prefix(error, kMaxInstallErrorChars));
  }
  return state_reply(context, state, version);
}

}  // namespace

json::Value op_upd_load(const json::Value& request) {
  // The string elements of "copies"; anything else in it is no copy.
  std::vector<std::string_view> copies;
  if (const json::Value* list = request.find("copies"); list != nullptr && list->is_array()) {
    for (const json::Value& item : list->as_array()) {
      if (item.is_string()) copies.emplace_back(item.as_string());
    }
  }
  return load_reply(context(), copies, version(request));
}

json::Value op_upd_tick(const json::Value& request) {
  return tick_reply(context(), state(request), version(request));
}

json::Value op_upd_keys(const json::Value&) { return keys_reply(update::owner_keys()); }

json::Value op_upd_check(const json::Value& request) {
  return check_reply(context(), state(request), request_string(request, "envelope"),
                             version(request));
}

json::Value op_upd_file_ok(const json::Value& request) {
  return file_ok_reply(context(), state(request), request_string(request, "path"));
}

json::Value op_upd_install_result(const json::Value& request) {
  // Only the JSON value true counts as success; "true" as a string does not.
  const json::Value* ok = request.find("ok");
  const bool succeeded = ok != nullptr && ok->is_bool() && ok->as_bool();
  return install_result_reply(context(), state(request), succeeded,
                                      request_string(request, "error"), version(request));
}

}  // namespace zenk::ffi
