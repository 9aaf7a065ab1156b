// The six update operations ("upd_load", "upd_tick", "upd_keys",
// "upd_check", "upd_file_ok", "upd_install_result") on already extracted
// request values; the call frame reads the request members and passes them
// in. Each returns the reply object. Nothing is kept between calls and no
// lock is taken: the state travels in the request and the reply.
//
// Every reply that carries a state has "state" (the new sealed text, or ""
// when sealing failed, in which case the caller keeps its previous copy)
// and "decision" (decision.h), computed from that same new state. A stored
// state that does not open is never repaired: the operations start from the
// "untrusted" fresh state instead.
#ifndef ZENK_VAULT_SRC_UPDATE_UPDATE_OPERATIONS_H_
#define ZENK_VAULT_SRC_UPDATE_UPDATE_OPERATIONS_H_

#include <cstdint>
#include <span>
#include <string_view>

#include "common/json/value.h"
#include "common/platform/device_key/device_key.h"
#include "vault/src/update/download_url.h"
#include "vault/src/update/owner_keys.h"

namespace zenk::update {

// UpdateContext is what every operation reads besides the request: the time
// (read once per request), the key ring (built per request), the device
// key provider and the allowed download hosts. `provider` must outlive it.
struct UpdateContext {
  std::uint64_t now = 0;
  OwnerKeys keys;
  const platform::DeviceKeyProvider* provider = nullptr;
  DownloadHosts hosts;
};

// "upd_load": chooses among the stored `copies` (sealed_state.h
// choose_state); an opened one has its clock mark raised to now. Reply
// "decision", "state", "status": "ok", "new" (no copies) or "untrusted"
// (copies, none opened).
json::Value load_reply(const UpdateContext& context, std::span<const std::string_view> copies,
                       std::string_view version);

// "upd_tick": raises the clock mark of `state_text` to now. When it does not
// open, the untrusted fresh state is used and "status": "untrusted" added.
json::Value tick_reply(const UpdateContext& context, std::string_view state_text,
                       std::string_view version);

// "upd_keys": "placeholder" (the main or backup key is all zeros) and
// "test" (the key ring holds a test key).
json::Value keys_reply(const OwnerKeys& keys);

// "upd_check": applies the announcement `envelope` (release.h) to the state
// (the untrusted fresh one when `state_text` does not open). Accepted:
// "ok": true with the new state. Refused: the old state with its clock mark
// raised to now, "ok": false and "error": the UpdateError's display text.
json::Value check_reply(const UpdateContext& context, std::string_view state_text,
                        std::string_view envelope, std::string_view version);

// "upd_file_ok": checks the installer at `path` against the stored release
// (check_installer_file). {"ok": true, "envelope": the stored envelope,
// "version": the release's version}; or "ok": false with "error": "state"
// (the state does not open), "no update" (no release stored) or the file
// check's display text. No state, no decision.
json::Value file_ok_reply(const UpdateContext& context, std::string_view state_text,
                          std::string_view path);

// "upd_install_result": `ok` (the request's "ok" is the JSON value true)
// clears the failure; otherwise the failure time is now and the error its
// first kMaxInstallErrorChars characters. The clock mark is left alone.
json::Value install_result_reply(const UpdateContext& context, std::string_view state_text,
                                 bool ok, std::string_view error, std::string_view version);

// utf8_prefix returns the first `count` Unicode scalar values of the UTF-8
// text `text` (all of it when shorter), never splitting a character.
std::string_view utf8_prefix(std::string_view text, std::size_t count) noexcept;

}  // namespace zenk::update

#endif  // ZENK_VAULT_SRC_UPDATE_UPDATE_OPERATIONS_H_
