/*
 * Signs test envelopes with key pairs read from files and edits the resulting JSON. Payload text
 * goes through envelope() to the signing code, and both key update helpers take that path too. A
 * failed key read or signing prints its error and aborts, so callers get plain values with no
 * error to check.
 */
#include "testing/core/test_keys.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "common/json/writer.h"
#include "tools/zenk-sign/envelope_writer.h"
#include "tools/zenk-sign/key_file.h"

namespace zenk::update::testing {
namespace {

crypto::Ed25519KeyPair load(const char* name) {
  auto pair = sign::read_key_file(std::string(ZENK_TEST_KEYS_DIR) + "/" + name);
  if (!pair) {
    std::fprintf(stderr, "test key %s: %s\n", name, pair.error().c_str());
    std::abort();
  }
  return *std::move(pair);
}

template <typename T>
T must(std::expected<T, std::string> result) {
  if (!result) {
    std::fprintf(stderr, "signing failed: %s\n", result.error().c_str());
    std::abort();
  }
  return *std::move(result);
}

}  // namespace

const TestKeys& test_keys() {
  // Initialisation goes by position, so the files must stay in the field order of TestKeys; a swap
  // would still compile but sign with the wrong key.
  static const TestKeys keys{load("test-main.key"), load("test-backup.key"),
                             load("test-test.key"), load("test-rotated-main.key"),
                             load("test-other.key")};
  return keys;
}

json::Value envelope(const crypto::Ed25519KeyPair& key, std::string_view signer,
                     std::string_view payload, const json::Value& key_update) {
  return must(sign::make_envelope(key, signer, sign::as_bytes(payload), key_update));
}

json::Value key_update(std::uint64_t seq, const PublicKey& new_main,
                       const crypto::Ed25519KeyPair& key, std::string_view signer) {
  // Leaves key_update at its null default, so an update envelope nests no further one.
  return envelope(key, signer, sign::key_update_payload(seq, new_main));
}

json::Value key_update_with_payload(std::string_view payload) {
  return envelope(test_keys().backup, "backup", payload);
}

std::string text(const json::Value& value) {
  const json::String out = json::to_text(value, json::MemberOrder::kAsInserted);
  return std::string(out.begin(), out.end());
}

json::Value with(json::Value value, std::string_view name, json::Value member) {
  value.set(name, std::move(member));
  return value;
}

json::Value without(json::Value value, std::string_view name) {
  auto& members = value.as_object();
  // Erases every member of that name; with none present the value comes back unchanged.
  std::erase_if(members, [&](const json::Member& m) { return m.name == name; });
  return value;
}

}  // namespace zenk::update::testing
