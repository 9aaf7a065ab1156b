/*
 * Seals a text with a context into a printable blob and opens it again. seal_record encrypts under
 * the vault's data key, puts context and sealed value into JSON and encodes that behind the
 * prefix; open_record undoes this through read_blob. The context stays readable without the key,
 * but it also enters the associated data, so it can be relied on only once decryption has
 * succeeded.
 */
#include "vault/src/vault/records.h"

#include <utility>

#include "common/codec/base64.h"
#include "common/codec/utf8.h"
#include "common/crypto/secret_bytes.h"
#include "common/json/reader.h"
#include "common/json/writer.h"
#include "vault/src/vault/stored_values.h"

namespace zenk::vault {
namespace {

// "zenk-vault record v1" 0x00, the vault id, 0x00, the context's bytes. The
// vault id always comes from the unlocked vault, never from the blob.
crypto::SecretBytes record_associated_data(const UnlockedVault& vault, std::string_view context) {
  static constexpr std::string_view kLabel = "zenk-vault record v1";
  static constexpr std::uint8_t kZero[1] = {0};
  // The vault id is 16 bytes, so the context starts at offset 20 + 1 + 16 + 1 = 38, and no choice
  // of context can imitate another vault id.
  crypto::SecretBytes ad;
  ad.append(crypto::as_bytes(kLabel));
  ad.append(kZero);
  ad.append(vault.vault_id);
  ad.append(kZero);
  ad.append(crypto::as_bytes(context));
  return ad;
}

}  // namespace

std::expected<Blob, VaultError> read_blob(std::string_view text) {
  if (!text.starts_with(kBlobPrefix)) return std::unexpected(VaultError::tampered());
  auto bytes = codec::base64_decode<crypto::SecretBytes>(text.substr(kBlobPrefix.size()),
                                                         codec::Base64Alphabet::kUrlUnpadded);
  if (!bytes) return std::unexpected(VaultError::tampered());
  auto root = json::parse(
      std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
      json::Duplicates::kRefuse);
  if (!root) return std::unexpected(VaultError::tampered());

  // Field 0 is the context and field 1 the sealed value, in the order of the names given here.
  auto fields = fields_of(*root, Names<2>{"c", "s"});
  if (!fields || !all_present(*fields) || !(*fields)[0]->is_string()) {
    return std::unexpected(VaultError::tampered());
  }
  Blob blob;
  if (!read_sealed((*fields)[1], blob.sealed)) return std::unexpected(VaultError::tampered());
  blob.context = (*fields)[0]->as_string();
  return blob;
}

std::expected<json::String, VaultError> seal_record(const UnlockedVault& vault,
                                                    std::string_view context,
                                                    std::string_view text) {
  // The same context must go into the associated data and into "c" below, because open_record
  // rebuilds the one from the other.
  auto sealed = crypto::seal_bytes(vault.data_key.span(), crypto::as_bytes(text),
                                   record_associated_data(vault, context).span());
  if (!sealed) return std::unexpected(VaultError::crypto());

  json::Value blob = json::Value::object();
  blob.set("c", json::Value::string(context));
  blob.set("s", sealed_value(*sealed));
  json::String json_text = json::to_text(blob, json::MemberOrder::kAsInserted);

  json::String out(kBlobPrefix);
  out += codec::base64_encode<json::String>(crypto::as_bytes(json_text),
                                            codec::Base64Alphabet::kUrlUnpadded);
  return out;
}

std::expected<OpenedRecord, VaultError> open_record(const UnlockedVault& vault,
                                                    std::string_view text) {
  auto blob = read_blob(text);
  if (!blob) return std::unexpected(blob.error());
  // The context comes from the blob and the vault id from `vault`, so a change to either makes
  // this fail.
  auto plaintext = crypto::open_bytes(vault.data_key.span(), blob->sealed,
                                      record_associated_data(vault, blob->context).span());
  if (!plaintext) return std::unexpected(VaultError::tampered());
  std::string_view plain(reinterpret_cast<const char*>(plaintext->data()), plaintext->size());
  // seal_record does not make this check, so a text must be UTF-8 when sealed if it is to open
  // again.
  if (!codec::is_valid_utf8(plain)) return std::unexpected(VaultError::tampered());
  return OpenedRecord{std::move(blob->context), json::String(plain)};
}

}  // namespace zenk::vault
