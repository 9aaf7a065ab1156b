#include "vault/src/update/sealed_state.h"

#include <utility>
#include <vector>

#include "common/codec/base64.h"
#include "common/codec/white_space.h"
#include "common/crypto/sealed.h"
#include "common/crypto/secret_bytes.h"
#include "common/json/reader.h"
#include "common/json/writer.h"
#include "common/platform/random.h"

namespace zenk::update {
namespace {

using json::Value;

crypto::ByteView label() { return crypto::as_bytes(kUpdateStateLabel); }

Value base64_value(std::span<const std::uint8_t> bytes) {
  return Value::adopt_string(codec::base64_encode<json::String>(bytes));
}

std::optional<std::vector<std::uint8_t>> base64_member(const Value& object,
                                                       std::string_view name) {
  const Value* member = object.find(name);
  if (member == nullptr || !member->is_string()) return std::nullopt;
  return codec::base64_decode<std::vector<std::uint8_t>>(member->as_string());
}

// The Sealed object of "s": members "nonce", "ct" and "commit", each Base64.
std::optional<crypto::Sealed> read_sealed(const Value* value) {
  if (value == nullptr || !value->is_object()) return std::nullopt;
  auto nonce = base64_member(*value, "nonce");
  auto ct = base64_member(*value, "ct");
  auto commit = base64_member(*value, "commit");
  if (!nonce || !ct || !commit) return std::nullopt;
  return crypto::Sealed{std::move(*nonce), std::move(*ct), std::move(*commit)};
}

bool newer_copy(const State& candidate, const State& chosen) {
  if (candidate.last_issued != chosen.last_issued) {
    return candidate.last_issued > chosen.last_issued;
  }
  // Equal on both counts: the later copy wins, so ">=" here.
  return candidate.last_ok >= chosen.last_ok;
}

}  // namespace

std::expected<std::string, SealStateError> seal_update_state(
    const State& state, const platform::DeviceKeyProvider& provider) {
  crypto::SecretBytes key(crypto::kSealKeyBytes);
  if (!platform::random_bytes(key.span())) return std::unexpected(SealStateError::kRandom);

  auto wrapped = provider.wrap(key.span(), label());
  if (!wrapped) return std::unexpected(SealStateError::kDeviceKey);

  const json::String plain = json::to_text(state_to_json(state), json::MemberOrder::kAsInserted);
  auto sealed = crypto::seal_bytes(key.span(), crypto::as_bytes(plain), label());
  if (!sealed) return std::unexpected(SealStateError::kSeal);

  Value s = Value::object();
  s.set("nonce", base64_value(sealed->nonce));
  s.set("ct", base64_value(sealed->ct));
  s.set("commit", base64_value(sealed->commit));
  Value text = Value::object();
  text.set("d", base64_value(*wrapped));
  text.set("s", std::move(s));
  const json::String out = json::to_text(text, json::MemberOrder::kAsInserted);
  return std::string(out.data(), out.size());
}

std::optional<State> open_update_state(std::string_view text,
                                       const platform::DeviceKeyProvider& provider) {
  auto outer = json::parse(text, json::Duplicates::kRefuse);
  if (!outer || !outer->is_object()) return std::nullopt;
  auto wrapped = base64_member(*outer, "d");
  auto sealed = read_sealed(outer->find("s"));
  if (!wrapped || !sealed) return std::nullopt;

  auto key = provider.unwrap(*wrapped, label());
  if (!key || key->size() != crypto::kSealKeyBytes) return std::nullopt;

  auto plain = crypto::open_bytes(key->span(), *sealed, label());
  if (!plain) return std::nullopt;
  const std::string_view plain_text(reinterpret_cast<const char*>(plain->data()), plain->size());
  auto value = json::parse(plain_text, json::Duplicates::kRefuse);
  if (!value) return std::nullopt;
  return state_from_json(*value);
}

LoadedState choose_state(std::span<const std::string_view> copies, std::uint64_t now,
                         const platform::DeviceKeyProvider& provider) {
  bool any_copy = false;
  std::optional<State> chosen;
  for (std::string_view copy : copies) {
    if (codec::trim_white_space(copy).empty()) continue;
    any_copy = true;
    std::optional<State> opened = open_update_state(copy, provider);
    if (opened && (!chosen || newer_copy(*opened, *chosen))) chosen = std::move(opened);
  }
  if (chosen) return {std::move(*chosen), LoadStatus::kOk};
  if (!any_copy) return {new_update_state(now, FreshState::kNew), LoadStatus::kNew};
  return {new_update_state(now, FreshState::kUntrusted), LoadStatus::kUntrusted};
}

}  // namespace zenk::update
