#include "vault/src/ffi/vault_operations.h"

#include <memory>
#include <utility>

#include "common/device_key/device_key.h"
#include "common/platform/clock.h"
#include "vault/src/ffi/error_reply.h"
#include "vault/src/ffi/request.h"
#include "vault/src/ffi/slots.h"
#include "vault/src/totp/totp.h"
#include "vault/src/vault/enrolment.h"
#include "vault/src/vault/records.h"
#include "vault/src/vault/recovery.h"
#include "vault/src/vault/unlock.h"
#include "vault/src/vault/vault_file.h"

namespace zenk::ffi {
namespace {

json::Value locked_reply() {
  json::Value reply = json::Value::object();
  reply.set("error", json::Value::string("locked"));
  return reply;
}

// Replies "qr" and "uri" and only then fills the enrolment slot, so a reply
// that cannot be built leaves the slot as it was.
json::Value offer_reply(vault::EnrolmentOffer offer) {
  json::Value reply = json::Value::object();
  reply.set("qr", json::Value::adopt_string(std::move(offer.qr)));
  reply.set("uri", json::Value::string(offer.pending->uri));
  enrolment_slot().put(std::move(offer.pending));
  return reply;
}

// Puts a pending enrolment that is still held back into its slot when the
// guard ends; a confirmed enrolment is released before then.
class PutBack {
 public:
  explicit PutBack(std::unique_ptr<vault::PendingEnrolment>& pending) : pending_(pending) {}
  PutBack(const PutBack&) = delete;
  PutBack& operator=(const PutBack&) = delete;
  ~PutBack() {
    if (pending_ != nullptr) enrolment_slot().put(std::move(pending_));
  }

 private:
  std::unique_ptr<vault::PendingEnrolment>& pending_;
};

// "unlock" and "reauth": the same attempt; only "unlock" keeps the vault.
json::Value attempt(const json::Value& request, bool keep_unlocked) {
  auto file = vault::parse_vault_file(request_string(request, "file"));
  if (!file) return error_reply(file.error());
  // Argon2id runs here, with neither slot lock held.
  auto unlocked = vault::unlock_attempt(*file, request_string(request, "password"),
                                        request_string(request, "code"), platform::now(),
                                        platform::device_key_provider());
  json::Value reply = unlocked ? json::Value::object() : error_reply(unlocked.error());
  reply.set("file", json::Value::adopt_string(vault::write_vault_file(*file)));
  if (!unlocked) return reply;
  reply.set("ok", json::Value::boolean(true));
  if (keep_unlocked) unlocked_slot().put(std::move(*unlocked));
  return reply;
}

}  // namespace

json::Value op_enroll_begin(const json::Value& request) {
  auto offer = vault::begin_enrolment(request_string(request, "password"),
                                      request_string(request, "account"),
                                      totp::totp_params_from_request(request),
                                      platform::device_key_provider());
  if (!offer) return error_reply(offer.error());
  return offer_reply(std::move(*offer));
}

json::Value op_recover_begin(const json::Value& request) {
  auto offer = vault::begin_recovery(
      request_string(request, "file"), request_string(request, "password"),
      request_string(request, "code"), request_string(request, "account"),
      platform::device_key_provider());
  if (!offer) return error_reply(offer.error());
  return offer_reply(std::move(*offer));
}

json::Value op_enroll_confirm(const json::Value& request) {
  // The pending enrolment leaves its slot while the code is checked, so no
  // lock is held during the work.
  std::unique_ptr<vault::PendingEnrolment> pending = enrolment_slot().take();
  if (pending == nullptr) return invalid_reply("no enrolment in progress");
  // Until the reply is built, every way out (a wrong code, or memory
  // exhausted part way) puts the enrolment back as it was, replacing
  // whatever arrived in the meantime.
  const PutBack put_back(pending);

  auto confirmed = vault::confirm_enrolment(*pending, request_string(request, "code"),
                                            platform::now());
  if (!confirmed) return error_reply(confirmed.error());

  json::Value codes = json::Value::array();
  for (platform::SecretString& code : confirmed->codes) {
    codes.push_back(json::Value::adopt_string(std::move(code)));
  }
  json::Value reply = json::Value::object();
  reply.set("codes", std::move(codes));
  reply.set("file", json::Value::adopt_string(std::move(confirmed->file)));
  pending.reset();
  unlocked_slot().put(std::move(confirmed->unlocked));
  return reply;
}

json::Value op_unlock(const json::Value& request) { return attempt(request, true); }

json::Value op_reauth(const json::Value& request) { return attempt(request, false); }

json::Value op_seal(const json::Value& request) {
  // The lock is held until the record is sealed: "lock" cannot destroy the
  // data key while it is in use.
  return unlocked_slot().with([&](const vault::UnlockedVault* vault) {
    if (vault == nullptr) return locked_reply();
    auto blob = vault::seal_record(*vault, request_string(request, "ctx"),
                                   request_string(request, "text"));
    if (!blob) return error_reply(blob.error());
    json::Value reply = json::Value::object();
    reply.set("blob", json::Value::adopt_string(std::move(*blob)));
    return reply;
  });
}

json::Value op_open(const json::Value& request) {
  return unlocked_slot().with([&](const vault::UnlockedVault* vault) {
    if (vault == nullptr) return locked_reply();
    auto record = vault::open_record(*vault, request_string(request, "blob"));
    if (!record) return error_reply(record.error());
    json::Value reply = json::Value::object();
    reply.set("ctx", json::Value::adopt_string(std::move(record->context)));
    reply.set("text", json::Value::adopt_string(std::move(record->text)));
    return reply;
  });
}

json::Value op_ctx(const json::Value& request) {
  auto blob = vault::read_blob(request_string(request, "blob"));
  if (!blob) return error_reply(blob.error());
  json::Value reply = json::Value::object();
  reply.set("ctx", json::Value::adopt_string(std::move(blob->context)));
  return reply;
}

}  // namespace zenk::ffi
