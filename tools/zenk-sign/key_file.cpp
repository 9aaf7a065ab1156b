/*
 * Converts Ed25519 key pairs to and from the one-line JSON key file. Writing stores only the seed,
 * and reading checks the format name and seed length before deriving the pair again. Buffers that
 * held the seed as text are wiped along the way, often before a result is checked, so that error
 * returns are covered too.
 */
#include "tools/zenk-sign/key_file.h"

#include "common/codec/base64.h"
#include "common/crypto/secret_bytes.h"
#include "common/json/reader.h"
#include "common/platform/os_error.h"
#include "common/platform/private_file.h"
#include "tools/zenk-sign/read_file.h"

namespace zenk::sign {

update::PublicKey public_key(const crypto::Ed25519KeyPair& pair) { return pair.public_key; }

platform::SecretString key_file_text(const crypto::Ed25519KeyPair& pair) {
  // The secret key begins with its seed, so the leading bytes are all the file needs.
  const auto seed = pair.secret_key.span().first(crypto::kEd25519SeedBytes);
  platform::SecretString seed_text = codec::base64_encode<platform::SecretString>(seed);
  platform::SecretString text;
  // The fixed parts take 39 characters, so 64 leaves room and no append moves the seed to another
  // buffer.
  text.reserve(64 + seed_text.size());
  text += "{\"format\":\"";
  text += kKeyFileFormat;
  text += "\",\"seed\":\"";
  text += seed_text;
  text += "\"}\n";
  platform::wipe(seed_text);
  return text;
}

std::expected<crypto::Ed25519KeyPair, std::string> parse_key_file(std::string_view text) {
  auto file = json::parse(text, json::Duplicates::kRefuse);
  if (!file || !file->is_object()) return std::unexpected("not a zenk-sign key file");
  const json::Value* format = file->find("format");
  if (format == nullptr || !format->is_string() || format->as_string() != kKeyFileFormat) {
    // A file of another format may still hold a secret, so its strings are wiped here too.
    json::wipe_strings(*file);
    return std::unexpected("not a zenk-sign key file");
  }
  const json::Value* seed_text = file->find("seed");
  std::optional<crypto::SecretBytes> seed;
  if (seed_text != nullptr && seed_text->is_string()) {
    seed = codec::base64_decode<crypto::SecretBytes>(seed_text->as_string());
  }
  // The wipe must follow the decoding, because seed_text points into this tree. A missing,
  // non-string or undecodable seed leaves `seed` empty and fails the next check.
  json::wipe_strings(*file);
  if (!seed || seed->size() != crypto::kEd25519SeedBytes) {
    return std::unexpected("the key file's seed is not 32 bytes of Base64");
  }
  auto pair = crypto::ed25519_keypair_from_seed(seed->span());
  if (!pair) return std::unexpected(std::string(crypto::display_text(pair.error())));
  return *std::move(pair);
}

std::expected<crypto::Ed25519KeyPair, std::string> read_key_file(const std::string& path) {
  auto bytes = read_file(path);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  auto pair = parse_key_file(text);
  if (!pair) return std::unexpected(path + ": " + pair.error());
  return pair;
}

std::expected<void, std::string> write_key_file(const std::string& path,
                                                const crypto::Ed25519KeyPair& pair) {
  platform::SecretString text = key_file_text(pair);
  auto written = platform::write_new_private_file(
      path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  // Wiped before the result is looked at, so a failed write leaves no seed text here either.
  platform::wipe(text);
  if (!written) return std::unexpected(path + ": " + platform::os_error_text(written.error()));
  return {};
}

}  // namespace zenk::sign
