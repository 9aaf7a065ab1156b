#include "vault/src/ffi/update_operations.h"

#include <string_view>
#include <vector>

#include "common/platform/clock.h"
#include "common/platform/device_key/device_key.h"
#include "vault/src/ffi/request.h"
#include "vault/src/update/download_url.h"
#include "vault/src/update/owner_keys.h"
#include "vault/src/update/update_operations.h"

namespace zenk::ffi {
namespace {

// The time is read once per request and the key ring built anew each time.
update::UpdateContext context() {
  return update::UpdateContext{platform::now(), update::owner_keys(),
                               &platform::device_key_provider(), update::download_hosts()};
}

std::string_view version(const json::Value& request) {
  return request_string(request, "version");
}

std::string_view state(const json::Value& request) { return request_string(request, "state"); }

}  // namespace

json::Value op_upd_load(const json::Value& request) {
  // The string elements of "copies"; anything else in it is no copy.
  std::vector<std::string_view> copies;
  if (const json::Value* list = request.find("copies"); list != nullptr && list->is_array()) {
    for (const json::Value& item : list->as_array()) {
      if (item.is_string()) copies.emplace_back(item.as_string());
    }
  }
  return update::load_reply(context(), copies, version(request));
}

json::Value op_upd_tick(const json::Value& request) {
  return update::tick_reply(context(), state(request), version(request));
}

json::Value op_upd_keys(const json::Value&) { return update::keys_reply(update::owner_keys()); }

json::Value op_upd_check(const json::Value& request) {
  return update::check_reply(context(), state(request), request_string(request, "envelope"),
                             version(request));
}

json::Value op_upd_file_ok(const json::Value& request) {
  return update::file_ok_reply(context(), state(request), request_string(request, "path"));
}

json::Value op_upd_install_result(const json::Value& request) {
  // Only the JSON value true counts as success; "true" as a string does not.
  const json::Value* ok = request.find("ok");
  const bool succeeded = ok != nullptr && ok->is_bool() && ok->as_bool();
  return update::install_result_reply(context(), state(request), succeeded,
                                      request_string(request, "error"), version(request));
}

}  // namespace zenk::ffi
