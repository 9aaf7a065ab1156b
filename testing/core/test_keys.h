// The fixed key pairs of testing/keys and helpers that build envelopes with
// them, for the tests of the envelope checks.
#ifndef ZENK_TESTING_CORE_TEST_KEYS_H_
#define ZENK_TESTING_CORE_TEST_KEYS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "common/crypto/ed25519_sign.h"
#include "common/json/value.h"
#include "update/trust/owner_keys.h"

namespace zenk::update::testing {

// The test key pairs. main, backup and test are the ones that the testing
// key library embeds; rotated and other are known to no key ring.
struct TestKeys {
  crypto::Ed25519KeyPair main;
  crypto::Ed25519KeyPair backup;
  crypto::Ed25519KeyPair test;
  crypto::Ed25519KeyPair rotated;
  crypto::Ed25519KeyPair other;
};

// Loaded once from ZENK_TEST_KEYS_DIR; aborts the test binary when a file is
// missing or broken.
const TestKeys& test_keys();

// The signed envelope object of `payload` by `key` as `signer`, with
// `key_update` nested when it is not null.
json::Value envelope(const crypto::Ed25519KeyPair& key, std::string_view signer,
                     std::string_view payload, const json::Value& key_update = {});

// The key update envelope object announcing `new_main` under `seq`, signed
// by `key` as `signer` (normally the backup key as "backup").
json::Value key_update(std::uint64_t seq, const PublicKey& new_main,
                       const crypto::Ed25519KeyPair& key, std::string_view signer = "backup");

// A key update envelope with a hand-written payload, signed by the backup key.
json::Value key_update_with_payload(std::string_view payload);

// The compact text of `value`, members in the order they were set.
std::string text(const json::Value& value);

// `value` with member `name` set to `member`.
json::Value with(json::Value value, std::string_view name, json::Value member);

// `value` without member `name`.
json::Value without(json::Value value, std::string_view name);

}  // namespace zenk::update::testing

#endif  // ZENK_TESTING_CORE_TEST_KEYS_H_
