/*
 * Converts a vault file between its JSON text and a VaultFile. Reading goes from the parsed root
 * down through one small reader per structured member; each returns false on the first mismatch,
 * and that false travels up until parse_vault_file turns it into a single error. Writing builds
 * the same tree from the struct. The name lists in the readers and the order of the set calls in
 * the writer describe the same layout, so a change to one needs the same change in the other.
 */
#include "vault/src/vault/vault_file.h"

#include <algorithm>
#include <limits>
#include <span>
#include <utility>

#include "common/codec/base64.h"
#include "common/json/reader.h"
#include "common/json/writer.h"
#include "vault/src/vault/stored_values.h"

namespace zenk::vault {
namespace {

using json::Value;

// Like the other readers here, this may leave `out` partly filled when it returns false. That does
// no harm because read_vault_file then drops the whole VaultFile.
bool read_argon(const Value* value, crypto::Argon2Params& out) {
  if (value == nullptr) return false;
  auto f = fields_of(*value, Names<3>{"m_kib", "t", "p"});
  return f && all_present(*f) && read_u32((*f)[0], out.m_kib) && read_u32((*f)[1], out.t) &&
         read_u32((*f)[2], out.p);
}

bool read_device(const Value* value, DeviceWrap& out) {
  if (value == nullptr) return false;
  auto f = fields_of(*value, Names<2>{"kind", "blob"});
  return f && all_present(*f) && read_string((*f)[0], out.kind) &&
         read_base64((*f)[1], out.blob);
}

bool read_totp_params(const Value* value, totp::TotpParams& out) {
  if (value == nullptr) return false;
  auto f = fields_of(*value, Names<3>{"alg", "digits", "period"});
  if (!f || !all_present(*f)) return false;
  const Value* alg = (*f)[0];
  // The type is checked before as_string is called, since a present member can still hold a number
  // or an object.
  if (!alg->is_string()) return false;
  std::optional<totp::TotpAlg> parsed = totp::totp_alg_from_file_text(alg->as_string());
  if (!parsed) return false;
  out.alg = *parsed;
  return read_u32((*f)[1], out.digits) && read_u64((*f)[2], out.period);
}

bool read_totp(const Value* value, TotpWrap& out) {
  if (value == nullptr) return false;
  auto f = fields_of(*value, Names<2>{"params", "secret"});
  return f && all_present(*f) && read_totp_params((*f)[0], out.params) &&
         read_sealed((*f)[1], out.secret);
}

bool read_recovery_entry(const Value& value, RecoveryWrap& out) {
  auto f = fields_of(value, Names<2>{"salt", "dek"});
  return f && all_present(*f) && read_base64((*f)[0], out.salt) && read_sealed((*f)[1], out.dek);
}

// An empty array is accepted and gives an empty list. Each entry is added first and filled in
// place, so after a failure the last element may be incomplete.
bool read_recovery(const Value* value, std::vector<RecoveryWrap>& out) {
  if (value == nullptr || !value->is_array()) return false;
  out.clear();
  out.reserve(value->as_array().size());
  for (const Value& item : value->as_array()) {
    if (!read_recovery_entry(item, out.emplace_back())) return false;
  }
  return true;
}

// Unlike its siblings, this reader does not call all_present, because that would refuse a file
// without "last_step". The other three pointers go to their readers as fields_of returned them.
bool read_state(const Value* value, State& out) {
  if (value == nullptr) return false;
  auto f = fields_of(*value, Names<4>{"last_step", "failures", "locked_until", "mac"});
  if (!f) return false;
  auto [last_step, failures, locked_until, mac] = *f;
  // The one optional member: missing or null both mean "no step yet".
  if (last_step == nullptr || last_step->is_null()) {
    out.last_step.reset();
  } else {
    // Read into a local first, so last_step is set only once the number has been accepted. A step
    // of 0 is a value and stays distinct from no step.
    std::uint64_t step = 0;
    if (!read_u64(last_step, step)) return false;
    out.last_step = step;
  }
  return read_u32(failures, out.failures) && read_u64(locked_until, out.locked_until) &&
         read_base64(mac, out.mac);
}

// N comes from the destination array, and the size test must come before the copy. For a 16-byte
// vault id, 15 or 17 decoded bytes are refused, neither padded nor cut.
template <std::size_t N>
bool copy_exact(const std::vector<std::uint8_t>& bytes, std::array<std::uint8_t, N>& out) {
  if (bytes.size() != N) return false;
  std::copy(bytes.begin(), bytes.end(), out.begin());
  return true;
}

std::optional<VaultFile> read_vault_file(const Value& root) {
  auto f = fields_of(root, Names<10>{"format", "version", "vault_id", "argon", "salt_pw",
                                     "device", "totp", "dek", "recovery", "state"});
  if (!f || !all_present(*f)) return std::nullopt;
  // The bindings are positional: they must stay in the order of the ten names above, or a value
  // would reach the wrong reader.
  auto [format_v, version_v, vault_id_v, argon_v, salt_pw_v, device_v, totp_v, dek_v,
        recovery_v, state_v] = *f;

  VaultFile file;
  std::string format;
  std::uint32_t version = 0;
  // The id and the password salt are decoded into vectors because their length is not known until
  // then; copy_exact moves them into the fixed arrays during validation.
  std::vector<std::uint8_t> vault_id;
  std::vector<std::uint8_t> salt_pw;
  if (!read_string(format_v, format) || !read_u32(version_v, version) ||
      !read_base64(vault_id_v, vault_id) || !read_argon(argon_v, file.argon) ||
      !read_base64(salt_pw_v, salt_pw) || !read_device(device_v, file.device) ||
      !read_totp(totp_v, file.totp) || !read_sealed(dek_v, file.dek) ||
      !read_recovery(recovery_v, file.recovery) || !read_state(state_v, file.state)) {
    return std::nullopt;
  }

  // The validation rules, in their fixed order.
  const bool valid = format == kVaultFormat && version == kVaultVersion &&
                     copy_exact(vault_id, file.vault_id) && copy_exact(salt_pw, file.salt_pw) &&
                     file.argon.m_kib >= kMinArgon2Params.m_kib &&
                     file.argon.t >= kMinArgon2Params.t && file.argon.p >= kMinArgon2Params.p &&
                     (file.totp.params.digits == 8 || file.totp.params.digits == 6) &&
                     file.totp.params.period == totp::kPeriodSeconds;
  // The Argon2id minimums are inclusive and tested one by one: m_kib 65536 with t 3 and p 1
  // passes, while m_kib 65535 fails however large t is.
  if (!valid) return std::nullopt;
  return file;
}

}  // namespace

std::expected<VaultFile, VaultError> parse_vault_file(std::string_view text) {
  std::expected<Value, json::ParseError> root = json::parse(text, json::Duplicates::kRefuse);
  if (!root) return std::unexpected(VaultError::tampered());
  std::optional<VaultFile> file = read_vault_file(*root);
  if (!file) return std::unexpected(VaultError::tampered());
  return std::move(*file);
}

// Members are emitted in the order they are set, so the sequence of set calls is the file's member
// order. Moving a call changes the text, and the nested values must be complete before they are
// moved into their parent.
json::String write_vault_file(const VaultFile& file) {
  Value argon = Value::object();
  argon.set("m_kib", Value::number(file.argon.m_kib));
  argon.set("t", Value::number(file.argon.t));
  argon.set("p", Value::number(file.argon.p));

  Value device = Value::object();
  device.set("kind", Value::string(file.device.kind));
  device.set("blob", base64_value(file.device.blob));

  Value params = Value::object();
  params.set("alg", Value::string(totp::totp_alg_file_text(file.totp.params.alg)));
  params.set("digits", Value::number(file.totp.params.digits));
  params.set("period", Value::number(file.totp.params.period));
  Value totp = Value::object();
  totp.set("params", std::move(params));
  totp.set("secret", sealed_value(file.totp.secret));

  Value recovery = Value::array();
  for (const RecoveryWrap& entry : file.recovery) {
    Value v = Value::object();
    v.set("salt", base64_value(entry.salt));
    v.set("dek", sealed_value(entry.dek));
    recovery.push_back(std::move(v));
  }

  Value state = Value::object();
  // A default Value stands for null, which read_state turns back into an empty last_step. Step 0
  // is written as the number 0.
  state.set("last_step", file.state.last_step ? Value::number(*file.state.last_step) : Value());
  state.set("failures", Value::number(file.state.failures));
  state.set("locked_until", Value::number(file.state.locked_until));
  state.set("mac", base64_value(file.state.mac));

  Value root = Value::object();
  root.set("format", Value::string(kVaultFormat));
  root.set("version", Value::number(kVaultVersion));
  root.set("vault_id", base64_value(file.vault_id));
  root.set("argon", std::move(argon));
  root.set("salt_pw", base64_value(file.salt_pw));
  root.set("device", std::move(device));
  root.set("totp", std::move(totp));
  root.set("dek", sealed_value(file.dek));
  root.set("recovery", std::move(recovery));
  root.set("state", std::move(state));
  return json::to_text(root, json::MemberOrder::kAsInserted);
}

}  // namespace zenk::vault
