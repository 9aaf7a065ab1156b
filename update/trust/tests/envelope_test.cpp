// The envelope checks: the plain check, the trusted check with key rotation,
// and the signature check beneath both. Envelopes are built here with the
// fixed test keys (testing/keys) and the owner's signing code, then bent
// into each fault.
#include "update/trust/envelope.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/codec/base64.h"
#include "common/json/writer.h"
#include "testing/core/test_keys.h"
#include "tools/zenk-sign/envelope_writer.h"
#include "update/trust/signed_message.h"

namespace zenk::update {
namespace {

using json::Value;
using testing::envelope;
using testing::key_update;
using testing::key_update_with_payload;
using testing::test_keys;
using testing::text;
using testing::with;
using testing::without;

// Keep this text compact and in this member order: EveryChangedByteIsRefusedOrHarmless writes a
// parsed payload back to JSON and compares it with these bytes.
constexpr std::string_view kRelease = R"({"kind":"release","issued":7})";

Value str(std::string_view s) { return Value::string(s); }

// Encodes the bytes exactly as given, without signing them. Cases use it to swap in a payload that
// the old signature does not cover, or to announce a key of 31 or 33 bytes.
std::string b64(std::string_view bytes) {
  return codec::base64_encode<std::string>(sign::as_bytes(bytes));
}

// The Base64 of a signature `n` bytes long (a real one cut or padded).
std::string sig_of_length(const Value& env, std::size_t n) {
  auto sig = codec::base64_decode<std::vector<std::uint8_t>>(env.find("sig")->as_string());
  // Growing to 65 keeps the 64 real signature bytes and appends one 'x', so a check that ignored
  // the tail would accept it. The length test in verify_signed has to refuse it.
  sig->resize(n, 'x');
  return codec::base64_encode<std::string>(*sig);
}

// `depth` nested arrays.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The text of `env` with one more member `name` whose value is the JSON text
// `raw`, written as it is.
std::string text_with_raw(const Value& env, std::string_view name, std::string_view raw) {
  // The new member is first written as null and must come last, so that the text ends in "null}".
  // Those five characters are then replaced by `raw` and the brace is put back: {"a":1,"x":null}
  // with raw [] becomes {"a":1,"x":[]}. This allows a value nested deeper than the parser would
  // accept.
  std::string out = text(with(env, name, Value()));
  out.replace(out.size() - std::string_view("null}").size(), std::string::npos, raw);
  return out + "}";
}

// Runs `check` on an exact-size heap copy of `input`, so that a read past
// its end shows under the address sanitizer.
template <typename Check>
auto on_exact_copy(std::string_view input, Check check) {
  // The buffer has no terminating zero, and an empty input gives an array of length 0. It is freed
  // when this function returns, so a result that still pointed into the input would also show
  // under the sanitizer once the test reads it.
  auto copy = std::make_unique<char[]>(input.size());
  std::copy(input.begin(), input.end(), copy.get());
  return check(std::string_view(copy.get(), input.size()));
}

// The full ring of a test build. The rotated and other test keys are left out on purpose, so
// envelopes signed with them fail until a rotation brings their key into force.
OwnerKeys ring() {
  const auto& k = test_keys();
  // The values follow the field order of OwnerKeys, with test first. All three are the same key
  // type, so swapping two of them would still compile.
  return OwnerKeys{k.test.public_key, k.main.public_key, k.backup.public_key};
}

// Builds a remembered rotation with a full 32-byte key. Cases that need a key of the wrong length
// build MainKey directly, since its key is a vector and can hold any number of bytes.
MainKey remembered(std::uint64_t seq, const PublicKey& key) {
  return MainKey{seq, std::vector<std::uint8_t>(key.begin(), key.end())};
}

// --- the trusted check ----------------------------------------------------

struct TrustedCase {
  std::string name;
  std::string text;
  // What the caller remembers from earlier checks; empty stands for the launcher, which has no
  // remembered rotation.
  std::optional<MainKey> remembered;
  std::string error;   // display text of the expected error; empty: accepted
  std::string signer;  // when accepted
  // The sequence expected in an accepted result. It stays 0 when a key update was present but its
  // seq was not above 0, because the embedded key then remains in force.
  std::uint64_t seq = 0;
  // The main key in force, not the key that signed: a row accepted from "backup" or "test" still
  // expects the main or rotated key here.
  PublicKey main_key{};
};

// Builds the table that OpenTrusted.Cases runs. Many rows take an accepted envelope and change one
// thing, so the expected error names the step that must notice it. Rows with two faults pin the
// order of the steps: an unknown signer beside the payload "!" must give "signature", because
// open_parsed looks up the signer before it decodes the payload.
std::vector<TrustedCase> trusted_cases() {
  const auto& k = test_keys();
  // `main` is the embedded key. `rotated` and `other` are not in ring(), so they come into force
  // just through a key update or a remembered rotation.
  const PublicKey& main = k.main.public_key;
  const PublicKey& rotated = k.rotated.public_key;
  const PublicKey& other = k.other.public_key;
  const Value by_main = envelope(k.main, "main", kRelease);
  const Value by_backup = envelope(k.backup, "backup", kRelease);
  // Names the signer "main" but carries the rotated key's signature. Without a rotation the lookup
  // gives the embedded key and the result is "signature"; with update1 or rem3 the same text is
  // accepted.
  const Value by_rotated = envelope(k.rotated, "main", kRelease);
  // With nothing remembered the sequence in force is 0, and 1 > 0, so this update puts `rotated`
  // in force. Beside by_main it leads to "revoked key", since that signature still verifies under
  // the superseded embedded key.
  const Value update1 = key_update(1, rotated, k.backup);
  // A vault that already took rotation 3. A key update needs seq 4 or more to change it: with 3 or
  // 2 the test seq > in_force.seq is false and `rotated` stays in force, so an update with seq 2
  // that announces the embedded key cannot bring that key back.
  const MainKey rem3 = remembered(3, rotated);
  // Deliberately cut off after "seq": so that a case can append raw number text and the closing
  // brace, such as "1.5}" or "18446744073709551616}", which is 2^64 and one too large for the
  // sequence type. The announced key is valid, so a seq wrongly read as nonzero would put it in
  // force and the by_main envelope would come back as "revoked key" instead of being accepted.
  const std::string bad_seq_payload = R"({"kind":"key-update","main":")" +
      codec::base64_encode<std::string>(rotated) + R"(","seq":)";

  // The empty error string is what marks a row as accepted; signer, seq and key then say what the
  // result must carry.
  auto accept = [](std::string name, std::string txt, std::optional<MainKey> rem,
                   std::string signer, std::uint64_t seq, const PublicKey& key) {
    return TrustedCase{std::move(name), std::move(txt), std::move(rem), "", std::move(signer), seq, key};
  };
  // Signer, seq and key are filled with blanks, because the test does not look at them once an
  // error is expected.
  auto refuse = [](std::string name, std::string txt, std::optional<MainKey> rem,
                   std::string error) {
    return TrustedCase{std::move(name), std::move(txt), std::move(rem), std::move(error), "", 0, {}};
  };

  // Depth counts the envelope itself: by_main is one level, so nested(126) inside it makes 127 and
  // is accepted, while nested(127) makes 128 and is refused. The payload is parsed on its own and
  // has its own count, so nested(127) passes there. A missing payload counts as the empty string,
  // which is valid Base64 of no bytes; a signature over no bytes can therefore hold, and it is the
  // parse of the empty text that fails.
  return {
      // Not JSON at all.
      refuse("empty text", "", {}, "format: not JSON"),
      refuse("truncated", "{", {}, "format: not JSON"),
      refuse("trailing garbage", text(by_main) + "x", {}, "format: not JSON"),
      refuse("byte-order mark", "\xEF\xBB\xBF" + text(by_main), {}, "format: not JSON"),
      refuse("invalid UTF-8", R"({"format":"zenk-signed-1","x":")" "\xC3\x28" R"("})", {},
             "format: not JSON"),
      refuse("128 levels", nested(128), {}, "format: not JSON"),
      refuse("128 levels in an ignored member", text_with_raw(by_main, "x", nested(127)), {},
             "format: not JSON"),
      accept("blanks around the value", " \t\r\n" + text(by_main) + "\n ", {}, "main", 0, main),
      accept("127 levels in all", text_with_raw(by_main, "x", nested(126)), {}, "main", 0, main),

      // Not a signed file.
      refuse("array", "[]", {}, "format: not a signed Zenk file"),
      refuse("string", R"("zenk-signed-1")", {}, "format: not a signed Zenk file"),
      refuse("null", "null", {}, "format: not a signed Zenk file"),
      refuse("format missing", text(without(by_main, "format")), {},
             "format: not a signed Zenk file"),
      refuse("format another version", text(with(by_main, "format", str("zenk-signed-2"))), {},
             "format: not a signed Zenk file"),
      refuse("format other case", text(with(by_main, "format", str("Zenk-signed-1"))), {},
             "format: not a signed Zenk file"),
      refuse("format with a blank", text(with(by_main, "format", str("zenk-signed-1 "))), {},
             "format: not a signed Zenk file"),
      refuse("format not a string", text(with(by_main, "format", Value::number(1))), {},
             "format: not a signed Zenk file"),
      accept("a repeated member keeps its later value",
             R"({"format":"zenk-signed-0",)" + text(by_main).substr(1), {}, "main", 0, main),

      // Signer.
      accept("main", text(by_main), {}, "main", 0, main),
      accept("backup", text(by_backup), {}, "backup", 0, main),
      accept("test", text(envelope(k.test, "test", kRelease)), {}, "test", 0, main),
      accept("unknown members are ignored", text(with(by_main, "note", Value::array())), {},
             "main", 0, main),
      refuse("signer other case", text(envelope(k.main, "Main", kRelease)), {}, "signature"),
      refuse("signer unknown", text(envelope(k.main, "owner", kRelease)), {}, "signature"),
      refuse("signer missing", text(without(by_main, "signer")), {}, "signature"),
      refuse("signer not a string", text(with(by_main, "signer", Value::number(0))), {},
             "signature"),
      refuse("signer checked before the payload",
             text(with(with(by_main, "signer", str("nobody")), "payload", str("!"))), {},
             "signature"),
      refuse("key of another signer", text(envelope(k.main, "backup", kRelease)), {}, "signature"),
      refuse("key of nobody", text(envelope(k.other, "main", kRelease)), {}, "signature"),
      refuse("signed as backup, relabelled main",
             text(with(by_backup, "signer", str("main"))), {}, "signature"),

      // Payload.
      refuse("payload unpadded", text(with(by_main, "payload", str(b64(kRelease).substr(
                 0, b64(kRelease).find('='))))), {}, "format: payload"),
      refuse("payload with a blank", text(with(by_main, "payload", str(" " + b64(kRelease)))), {},
             "format: payload"),
      refuse("payload URL-safe alphabet", text(with(by_main, "payload", str("-_-_"))), {},
             "format: payload"),
      refuse("payload changed", text(with(by_main, "payload", str(b64(R"({"kind":"release"})")))),
             {}, "signature"),
      refuse("payload not a string counts as empty",
             text(with(by_main, "payload", Value::number(5))), {}, "signature"),
      refuse("missing payload signed as empty: not JSON",
             text(without(envelope(k.main, "main", ""), "payload")), {}, "format: payload JSON"),
      refuse("payload not JSON", text(envelope(k.main, "main", "release 1.2.3")), {},
             "format: payload JSON"),
      refuse("payload invalid UTF-8", text(envelope(k.main, "main", "\"\xFF\"")), {},
             "format: payload JSON"),
      refuse("payload 128 levels", text(envelope(k.main, "main", nested(128))), {},
             "format: payload JSON"),
      accept("payload 127 levels", text(envelope(k.main, "main", nested(127))), {}, "main", 0, main),
      refuse("signature checked before the payload is parsed",
             text(with(envelope(k.main, "main", "not json"), "sig",
                       str(by_main.find("sig")->as_string()))), {}, "signature"),

      // Signature.
      refuse("sig missing", text(without(by_main, "sig")), {}, "signature"),
      refuse("sig not a string", text(with(by_main, "sig", Value::boolean(true))), {}, "signature"),
      refuse("sig 63 bytes", text(with(by_main, "sig", str(sig_of_length(by_main, 63)))), {},
             "signature"),
      refuse("sig 65 bytes", text(with(by_main, "sig", str(sig_of_length(by_main, 65)))), {},
             "signature"),
      refuse("sig unpadded",
             text(with(by_main, "sig", str(by_main.find("sig")->as_string().substr(0, 86)))), {},
             "signature"),
      refuse("sig of another envelope", text(with(by_main, "sig", str(by_backup.find("sig")->as_string()))),
             {}, "signature"),
      refuse("sig all zero", text(with(by_main, "sig", str(std::string(86, 'A') + "=="))), {},
             "signature"),

      // Key updates that fail.
      refuse("keyUpdate a string", text(with(by_rotated, "keyUpdate", str(text(update1)))), {},
             "format: format"),
      refuse("keyUpdate null", text(with(by_main, "keyUpdate", Value())), {}, "format: format"),
      refuse("keyUpdate an array", text(with(by_main, "keyUpdate", Value::array())), {},
             "format: format"),
      refuse("keyUpdate format wrong",
             text(with(by_rotated, "keyUpdate", with(update1, "format", str("zenk-signed-1x")))), {},
             "format: format"),
      refuse("keyUpdate signed main with the main key",
             text(with(by_rotated, "keyUpdate", key_update(1, rotated, k.main, "main"))), {},
             "signature"),
      refuse("keyUpdate signed test",
             text(with(by_rotated, "keyUpdate", key_update(1, rotated, k.test, "test"))), {},
             "signature"),
      refuse("keyUpdate signed backup by another key",
             text(with(by_rotated, "keyUpdate", key_update(1, rotated, k.other))), {}, "signature"),
      refuse("keyUpdate payload not Base64",
             text(with(by_rotated, "keyUpdate", with(update1, "payload", str("abc")))), {},
             "format: payload"),
      refuse("keyUpdate payload not JSON",
             text(with(by_rotated, "keyUpdate", key_update_with_payload("seq 1"))), {},
             "format: payload JSON"),
      refuse("keyUpdate kind release",
             text(with(by_rotated, "keyUpdate", envelope(k.backup, "backup", kRelease))), {},
             "wrong kind"),
      refuse("keyUpdate kind missing",
             text(with(by_rotated, "keyUpdate", key_update_with_payload(R"({"seq":1})"))), {},
             "wrong kind"),
      refuse("keyUpdate payload an array",
             text(with(by_rotated, "keyUpdate", key_update_with_payload("[]"))), {}, "wrong kind"),
      refuse("keyUpdate main missing",
             text(with(by_rotated, "keyUpdate",
                       key_update_with_payload(R"({"kind":"key-update","seq":1})"))), {},
             "format: key-update main"),
      refuse("keyUpdate main not a string",
             text(with(by_rotated, "keyUpdate",
                       key_update_with_payload(R"({"kind":"key-update","seq":1,"main":7})"))), {},
             "format: key-update main"),
      refuse("keyUpdate main 31 bytes",
             text(with(by_rotated, "keyUpdate", key_update_with_payload(
                 R"({"kind":"key-update","seq":1,"main":")" + b64(std::string(31, 'k')) + "\"}"))),
             {}, "format: key-update main"),
      refuse("keyUpdate main 33 bytes",
             text(with(by_rotated, "keyUpdate", key_update_with_payload(
                 R"({"kind":"key-update","seq":1,"main":")" + b64(std::string(33, 'k')) + "\"}"))),
             {}, "format: key-update main"),
      refuse("keyUpdate main checked even when its seq is not newer",
             text(with(by_main, "keyUpdate",
                       key_update_with_payload(R"({"kind":"key-update","seq":0,"main":""})"))), {},
             "format: key-update main"),
      refuse("keyUpdate error before the remembered key's length",
             text(with(by_main, "keyUpdate", Value::number(1))), MainKey{3, {1, 2, 3}},
             "format: format"),

      // Rotation by the envelope's own key update (the launcher's case).
      accept("rotated key with its key update",
             text(with(by_rotated, "keyUpdate", update1)), {}, "main", 1, rotated),
      accept("key update main trimmed",
             text(with(by_rotated, "keyUpdate", key_update_with_payload(
                 R"({"kind":"key-update","seq":1,"main":" )" +
                 codec::base64_encode<std::string>(rotated) + R"(\n"})"))), {}, "main", 1, rotated),
      refuse("rotated key without its key update", text(by_rotated), {}, "signature"),
      refuse("embedded main key after a rotation",
             text(with(by_main, "keyUpdate", update1)), {}, "revoked key"),
      accept("backup after a rotation", text(with(by_backup, "keyUpdate", update1)), {}, "backup",
             1, rotated),
      accept("test after a rotation",
             text(with(envelope(k.test, "test", kRelease), "keyUpdate", update1)), {}, "test", 1,
             rotated),
      refuse("embedded main key, bad payload, after a rotation",
             text(with(with(by_main, "keyUpdate", update1), "payload", str("@@@@"))), {},
             "format: payload"),
      refuse("another key signed main after a rotation",
             text(with(envelope(k.other, "main", kRelease), "keyUpdate", update1)), {}, "signature"),
      accept("rotation back to the embedded key is not revoked",
             text(with(by_main, "keyUpdate", key_update(2, main, k.backup))), {}, "main", 2, main),
      accept("seq 0 changes nothing",
             text(with(by_main, "keyUpdate", key_update(0, rotated, k.backup))), {}, "main", 0, main),
      accept("seq negative counts as 0",
             text(with(by_main, "keyUpdate", key_update_with_payload(bad_seq_payload + "-1}"))), {},
             "main", 0, main),
      accept("seq fraction counts as 0",
             text(with(by_main, "keyUpdate", key_update_with_payload(bad_seq_payload + "1.5}"))),
             {}, "main", 0, main),
      accept("seq exponent counts as 0",
             text(with(by_main, "keyUpdate", key_update_with_payload(bad_seq_payload + "1e3}"))),
             {}, "main", 0, main),
      accept("seq too large counts as 0",
             text(with(by_main, "keyUpdate",
                       key_update_with_payload(bad_seq_payload + "18446744073709551616}"))), {},
             "main", 0, main),
      accept("seq a string counts as 0",
             text(with(by_main, "keyUpdate", key_update_with_payload(bad_seq_payload + "\"5\"}"))),
             {}, "main", 0, main),
      accept("seq 2^64 - 1",
             text(with(by_rotated, "keyUpdate", key_update(UINT64_MAX, rotated, k.backup))), {},
             "main", UINT64_MAX, rotated),

      // A remembered rotation (the vault's case).
      accept("remembered key", text(by_rotated), rem3, "main", 3, rotated),
      refuse("embedded main key while a remembered key is in force", text(by_main), rem3,
             "revoked key"),
      accept("backup while a remembered key is in force", text(by_backup), rem3, "backup", 3,
             rotated),
      accept("remembered seq 0 means no rotation", text(by_main), remembered(0, rotated), "main",
             0, main),
      refuse("remembered seq 0 ignores its key", text(by_rotated), remembered(0, rotated),
             "signature"),
      accept("remembered rotation back to the embedded key", text(by_main), remembered(3, main),
             "main", 3, main),
      refuse("remembered key of 31 bytes", text(by_backup), MainKey{3, std::vector<std::uint8_t>(31)},
             "format: main key"),
      refuse("remembered key empty", text(by_backup), MainKey{3, {}}, "format: main key"),
      accept("a newer key update replaces a short remembered key",
             text(with(by_rotated, "keyUpdate", key_update(4, rotated, k.backup))),
             MainKey{3, std::vector<std::uint8_t>(31)}, "main", 4, rotated),
      accept("key update with the remembered seq is ignored",
             text(with(by_rotated, "keyUpdate", key_update(3, other, k.backup))), rem3, "main", 3,
             rotated),
      refuse("key update with the remembered seq does not admit its key",
             text(with(envelope(k.other, "main", kRelease), "keyUpdate", key_update(3, other, k.backup))),
             rem3, "signature"),
      accept("key update above the remembered seq replaces it",
             text(with(envelope(k.other, "main", kRelease), "keyUpdate", key_update(4, other, k.backup))),
             rem3, "main", 4, other),
      refuse("key update below the remembered seq cannot bring a key back",
             text(with(by_main, "keyUpdate", key_update(2, main, k.backup))), rem3, "revoked key"),
      refuse("superseded rotated key after a newer key update",
             text(with(by_rotated, "keyUpdate", key_update(4, other, k.backup))), rem3, "signature"),
  };
}

// Runs the rows against one unchanged ring. A rotation found in one row cannot reach the next,
// because open_trusted works on its own copy of the key in force and returns it in the result.
TEST(OpenTrusted, Cases) {
  const OwnerKeys keys = ring();
  for (const TrustedCase& c : trusted_cases()) {
    SCOPED_TRACE(c.name);
    auto result = on_exact_copy(c.text, [&](std::string_view t) {
      return open_trusted(t, keys, c.remembered);
    });
    // The ASSERT in each branch comes first because error() may be read just on a failure and the
    // fields just on a success. It ends the whole test, so rows after a wrong outcome are not run.
    if (!c.error.empty()) {
      ASSERT_FALSE(result.has_value());
      // Comparing the display text also compares the detail, which tells "format: payload" (not
      // Base64) from "format: payload JSON" (decoded and signed, but not parseable).
      EXPECT_EQ(result.error().display_text(), c.error);
      continue;
    }
    ASSERT_TRUE(result.has_value()) << result.error().display_text();
    EXPECT_EQ(result->signer, c.signer);
    EXPECT_EQ(result->main_seq, c.seq);
    EXPECT_EQ(result->main_key, c.main_key);
  }
}

TEST(OpenTrusted, ReturnsThePayloadAsParsed) {
  const auto& k = test_keys();
  auto result = open_trusted(text(envelope(k.main, "main", kRelease)), ring(), std::nullopt);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->payload.find("kind")->as_string(), "release");
  // as_u64() gives an optional, so a number that could not be read as unsigned would fail this
  // comparison.
  EXPECT_EQ(result->payload.find("issued")->as_u64(), 7u);
}

TEST(OpenTrusted, TestSignerOnlyWithATestKey) {
  const auto& k = test_keys();
  OwnerKeys product = ring();
  // Leaves the ring of a product build. The envelope is signed correctly, yet the signer list
  // holds just "main" and "backup", so the lookup of "test" finds nothing and the signature is not
  // even checked.
  product.test.reset();
  const std::string by_test = text(envelope(k.test, "test", kRelease));
  EXPECT_EQ(open_trusted(by_test, product, std::nullopt).error(), UpdateError::signature());
  // Nor does a test key stand in for another signer's name.
  EXPECT_EQ(open_trusted(text(envelope(k.test, "main", kRelease)), ring(), std::nullopt).error(),
            UpdateError::signature());
}

TEST(OpenTrusted, PlaceholderKeysVerifyNothing) {
  const auto& k = test_keys();
  // Both keys are still 32 bytes long, so the length check of the key in force passes. The refusal
  // therefore comes from verify_signed and reads "signature", not "format: main key".
  const OwnerKeys placeholders{};  // the delivered key file's ring
  for (const Value& env : {envelope(k.main, "main", kRelease), envelope(k.backup, "backup", kRelease)}) {
    EXPECT_EQ(open_trusted(text(env), placeholders, std::nullopt).error(), UpdateError::signature());
  }
  // Only the placeholder key is refused; a real backup key beside it works.
  OwnerKeys half{std::nullopt, PublicKey{}, k.backup.public_key};
  // The zero main key is in force here but does not matter: the lookup by name picks the backup
  // entry, and the check for a revoked key applies just to the signer "main".
  EXPECT_TRUE(open_trusted(text(envelope(k.backup, "backup", kRelease)), half, std::nullopt));
}

// Guards against a check that covers or decodes just the first part of a long payload, using a
// padding string of 8 << 20 = 8388608 characters.
TEST(OpenTrusted, HugePayloadIsCheckedWhole) {
  const auto& k = test_keys();
  const std::string payload =
      R"({"kind":"release","pad":")" + std::string(8u << 20, 'p') + "\"}";
  Value env = envelope(k.backup, "backup", payload);
  auto result = open_trusted(text(env), ring(), std::nullopt);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->payload.find("pad")->as_string().size(), 8u << 20);
  // One changed byte at the far end breaks the signature.
  std::string changed = payload;
  // The payload ends in p"} so the third byte from the end is the last padding character. Changing
  // it keeps the length and the JSON valid, which leaves the signature as the one thing that can
  // refuse the envelope.
  changed[changed.size() - 3] = 'q';
  // Replaces the payload but keeps the old "sig", which was made over the unchanged bytes.
  env.set("payload", str(b64(changed)));
  EXPECT_EQ(open_trusted(text(env), ring(), std::nullopt).error(), UpdateError::signature());
}

TEST(OpenTrusted, EveryTruncationIsRefusedWithoutCrashing) {
  const auto& k = test_keys();
  // Carries a nested key update and needs it to be accepted, so the cuts fall in the outer
  // envelope as well as in the nested one.
  const std::string full =
      text(with(envelope(k.rotated, "main", kRelease), "keyUpdate",
                key_update(1, k.rotated.public_key, k.backup)));
  // The whole text must pass first; otherwise the refusals below would prove nothing about the
  // cuts.
  ASSERT_TRUE(open_trusted(full, ring(), std::nullopt));
  // Starts with the empty text and stops one byte short of the full one. A prefix lacks at least
  // the closing brace of the outer object, so it is not JSON.
  for (std::size_t n = 0; n < full.size(); ++n) {
    SCOPED_TRACE(n);
    auto result = on_exact_copy(std::string_view(full).substr(0, n), [&](std::string_view t) {
      return open_trusted(t, ring(), std::nullopt);
    });
    EXPECT_FALSE(result.has_value());
  }
}

TEST(OpenTrusted, EveryChangedByteIsRefusedOrHarmless) {
  // A flipped bit anywhere never crashes, and whatever still passes carries
  // the signed payload unchanged: only an ignored part changed (such as the
  // name "keyUpdate" turning into an unknown member).
  const auto& k = test_keys();
  // The update has seq 0 and so changes nothing, which makes the text acceptable with or without
  // it. With seq 1 this envelope, signed by the embedded key, would be refused as revoked before
  // any byte was changed.
  const std::string full = text(with(envelope(k.main, "main", kRelease), "keyUpdate",
                                     key_update(0, k.rotated.public_key, k.backup)));
  for (std::size_t i = 0; i < full.size(); ++i) {
    // 0x01 turns a character into a neighbour, 0x20 switches the case of a letter, and 0x80 puts a
    // lone non-ASCII byte into ASCII text, which is invalid UTF-8.
    for (std::uint8_t bit : {0x01, 0x20, 0x80}) {
      std::string changed = full;
      // The exclusive or is computed as int, so the cast brings it back to one byte.
      changed[i] = static_cast<char>(changed[i] ^ bit);
      auto result = on_exact_copy(changed, [&](std::string_view t) {
        return open_trusted(t, ring(), std::nullopt);
      });
      // Acceptance is not a fault here. A changed letter in the name "keyUpdate", for example,
      // makes an unknown member that the check ignores, and the signed part is untouched.
      if (result) {
        SCOPED_TRACE(changed);
        // Writing the members in the order they were parsed allows a byte comparison with
        // kRelease; another order would fail although the values are equal.
        const json::String payload = json::to_text(result->payload, json::MemberOrder::kAsInserted);
        EXPECT_EQ(std::string_view(payload), kRelease);
      }
    }
  }
}

// --- the plain check ------------------------------------------------------

TEST(OpenEnvelope, Cases) {
  // Calls open_envelope directly, so no key ring, remembered rotation or revoked key plays a part
  // and the signer lists below are the whole trust decision.
  const auto& k = test_keys();
  const Value by_backup = envelope(k.backup, "backup", kRelease);
  // Both names share one key, so relabelling by_backup as "main" still finds the key that signed
  // it. It fails because the message is rebuilt with "main" between the line feeds, while the
  // signature covers "backup".
  const std::vector<Signer> both_backup{{"main", k.backup.public_key}, {"backup", k.backup.public_key}};
  // The right key stands second under the same name. The lookup stops at the first match and does
  // not try the next, so an envelope that k.main signed is refused.
  const std::vector<Signer> first_wins{{"main", k.other.public_key}, {"main", k.main.public_key}};
  // An empty list is a valid argument: the search ends at once without a match and the result is
  // "signature".
  const std::vector<Signer> none;
  struct Case {
    std::string name;
    std::string text;
    // Points at one of the lists above, so rows can share a list; the lists must outlive the loop,
    // which calls open_envelope with a span over them.
    const std::vector<Signer>* signers;
    std::string error;  // empty: accepted
  } cases[] = {
      {"accepted", text(by_backup), &both_backup, ""},
      {"not JSON", "zenk", &both_backup, "format: not JSON"},
      // The plain check has no "not a signed Zenk file"; that is the
      // trusted check's word for the outer envelope.
      {"not an object", "[1]", &both_backup, "format: format"},
      {"format wrong", text(with(by_backup, "format", str("zenk-signed-10"))), &both_backup,
       "format: format"},
      // The signer name is part of the signed bytes: the same key under
      // another name does not verify.
      {"relabelled under the same key", text(with(by_backup, "signer", str("main"))), &both_backup,
       "signature"},
      {"first entry of a name decides", text(envelope(k.main, "main", kRelease)), &first_wins,
       "signature"},
      {"no signers", text(by_backup), &none, "signature"},
      {"payload bad", text(with(by_backup, "payload", str("A==="))), &both_backup, "format: payload"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = on_exact_copy(c.text, [&](std::string_view t) { return open_envelope(t, *c.signers); });
    if (c.error.empty()) {
      ASSERT_TRUE(result.has_value()) << result.error().display_text();
      // The signer is fixed because the accepted row uses by_backup. An accepted row with another
      // signer would need its own expected name.
      EXPECT_EQ(result->signer, "backup");
      EXPECT_EQ(result->payload.find("kind")->as_string(), "release");
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().display_text(), c.error);
    }
  }
}

// --- the signature check --------------------------------------------------

TEST(VerifySigned, CoversFormatSignerAndPayloadWithLineFeeds) {
  // Fixes the exact signed bytes from outside, so that a change to signed_message() which the
  // signing code shares, and which would still pass a round trip, fails here.
  const auto& k = test_keys();
  const std::string payload = R"({"kind":"x"})";
  // Signs any bytes with the backup secret key, without adding the format or the signer name. The
  // result is a genuine signature of its message, so a refusal below can come just from different
  // bytes.
  auto sign_raw = [&](std::string_view message) {
    auto sig = crypto::ed25519_sign(k.backup.secret_key.span(), sign::as_bytes(message));
    return codec::base64_encode<std::string>(*sig);
  };
  // The byte string written out by hand, independent of signed_message().
  EXPECT_TRUE(verify_signed(k.backup.public_key, "backup", sign::as_bytes(payload),
                            sign_raw("zenk-signed-1\nbackup\n" + payload)));
  // The variants in turn add a line feed at the end, drop the one after the signer, double the one
  // after the format, sign the Base64 text instead of the decoded payload, and sign the bare
  // payload.
  for (const std::string& message : {"zenk-signed-1\nbackup\n" + payload + "\n",
                                    "zenk-signed-1\nbackup" + payload,
                                    "zenk-signed-1\n\nbackup\n" + payload,
                                    "zenk-signed-1\nbackup\n" + b64(payload), payload}) {
    SCOPED_TRACE(message);
    EXPECT_FALSE(verify_signed(k.backup.public_key, "backup", sign::as_bytes(payload),
                               sign_raw(message)));
  }
}

TEST(VerifySigned, RefusesUnusableKeysAndSignatureTexts) {
  const auto& k = test_keys();
  const std::string payload = "p";
  // A 64-byte signature gives 88 characters of Base64: 86 that carry data and then "==". The
  // indexes and lengths used below rely on this.
  const std::string good = *sign::signature_base64(k.main, "main", sign::as_bytes(payload));
  // Shows that the key, payload and signature belong together, so the refusals below come from
  // what is changed.
  ASSERT_TRUE(verify_signed(k.main.public_key, "main", sign::as_bytes(payload), good));

  PublicKey identity{};  // the neutral point: small order
  // Ed25519 stores a point as its y coordinate in little-endian order, so a first byte of 1
  // followed by zeros is y = 1, the neutral point.
  identity[0] = 1;
  for (const PublicKey& key : {PublicKey{}, identity}) {
    EXPECT_FALSE(verify_signed(key, "main", sign::as_bytes(payload), good));
    // 86 times 'A' and "==" decode to 64 zero bytes. The text passes the Base64 and length tests
    // and reaches verify_ed25519, which has to refuse it.
    EXPECT_FALSE(verify_signed(key, "main", sign::as_bytes(payload), std::string(86, 'A') + "=="));
  }
  std::string noncanonical = good;  // the last character's unused bits set
  // Character 85 is the last before the padding and carries 2 bits of data and 4 unused bits,
  // which are zero in canonical text. It is thus A, Q, g or w, and adding 1 gives B, R, h or x:
  // still in the alphabet, and the same 64 bytes to a decoder that ignores the unused bits.
  noncanonical[85] = static_cast<char>(noncanonical[85] + 1);
  // Apart from the empty text, these would all decode to the good signature in a lenient decoder,
  // whether by skipping white space, doing without padding or ignoring unused bits. Refusing them
  // leaves one accepted spelling for a signature.
  for (const std::string& sig : {std::string(), " " + good, good + "\n", good.substr(0, 86),
                                 noncanonical}) {
    SCOPED_TRACE(sig);
    EXPECT_FALSE(verify_signed(k.main.public_key, "main", sign::as_bytes(payload), sig));
  }
}

}  // namespace
}  // namespace zenk::update
