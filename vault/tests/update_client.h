// A test client for the update operations: builds the requests, sends them
// through a call function (the shared library's zv_call or the static call
// frame) and keeps the state text of each reply, as the browser would.
#ifndef ZENK_VAULT_TESTS_UPDATE_CLIENT_H_
#define ZENK_VAULT_TESTS_UPDATE_CLIENT_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/json/writer.h"
#include "testing/support/announcement.h"

namespace zenk::update::testing {

using CallFunction = std::function<std::string(std::string_view)>;

// Reply is one parsed reply with shortcuts to its decision.
struct Reply {
  json::Value value;

  std::string state() const { return member_text(value, "state"); }
  std::string status() const { return member_text(value, "status"); }
  std::string error() const { return member_text(value, "error"); }
  std::optional<bool> ok() const {
    const json::Value* ok = value.find("ok");
    if (ok == nullptr || !ok->is_bool()) return std::nullopt;
    return ok->as_bool();
  }
  const json::Value& decision() const {
    static const json::Value kNone;
    const json::Value* d = value.find("decision");
    return d != nullptr ? *d : kNone;
  }
  std::string mode() const { return member_text(decision(), "mode"); }
  std::string message() const { return member_text(decision(), "message"); }
  // null when the member is null, else the number (or a huge marker when
  // it is missing or of another type).
  std::optional<std::uint64_t> grace() const { return number_or_null("graceDaysLeft"); }
  std::optional<std::uint64_t> offline_days() const { return number_or_null("offlineDaysLeft"); }
  const json::Value* update() const {
    const json::Value* u = decision().find("update");
    return u != nullptr && u->is_object() ? u : nullptr;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    if (value.is_object()) {
      for (const json::Member& m : value.as_object()) out.emplace_back(m.name.data(), m.name.size());
    }
    return out;
  }

 private:
  std::optional<std::uint64_t> number_or_null(std::string_view name) const {
    const json::Value* v = decision().find(name);
    if (v == nullptr || (!v->is_null() && !v->as_u64())) return UINT64_MAX;
    if (v->is_null()) return std::nullopt;
    return v->as_u64();
  }
};

// UpdateClient keeps the last non-empty state text it was given, like the
// browser.
class UpdateClient {
 public:
  explicit UpdateClient(CallFunction call, std::string version = "1.2.3")
      : call_(std::move(call)), version_(std::move(version)) {}

  Reply send(const json::Value& request) {
    const json::String text = json::to_text(request);
    Reply reply{parse_json(call_(std::string_view(text)))};
    // An empty "state" (sealing failed) leaves the stored copy, as the
    // browser keeps its previous one.
    if (std::string s = reply.state(); !s.empty()) state_ = std::move(s);
    return reply;
  }

  Reply load(const std::vector<std::string>& copies) {
    json::Value list = json::Value::array();
    for (const std::string& c : copies) list.push_back(json::Value::string(c));
    return send(request("upd_load").with("copies", std::move(list)).value);
  }
  Reply tick() { return send(request("upd_tick").with_state(state_).value); }
  Reply check(std::string_view envelope) {
    return send(
        request("upd_check").with_state(state_).with("envelope", json::Value::string(envelope)).value);
  }
  Reply file_ok(std::string_view path) {
    return send(request("upd_file_ok").with_state(state_).with("path", json::Value::string(path)).value);
  }
  Reply install_result(json::Value ok, std::string_view error) {
    return send(request("upd_install_result")
                    .with_state(state_)
                    .with("ok", std::move(ok))
                    .with("error", json::Value::string(error))
                    .value);
  }

  const std::string& state() const { return state_; }
  void set_state(std::string state) { state_ = std::move(state); }
  void set_version(std::string version) { version_ = std::move(version); }

  // A request builder for requests that the shortcuts above do not cover.
  struct Request {
    json::Value value;
    Request&& with(std::string_view name, json::Value member) && {
      value.set(name, std::move(member));
      return std::move(*this);
    }
    Request&& with_state(std::string_view state) && {
      return std::move(*this).with("state", json::Value::string(state));
    }
  };
  Request request(std::string_view op) const {
    Request r{json::Value::object()};
    r.value.set("op", json::Value::string(op));
    r.value.set("version", json::Value::string(version_));
    return r;
  }

 private:
  CallFunction call_;
  std::string version_;
  std::string state_;
};

}  // namespace zenk::update::testing

#endif  // ZENK_VAULT_TESTS_UPDATE_CLIENT_H_
