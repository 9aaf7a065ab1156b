// The vault operations' edge cases through the call frame, on a test clock:
// enrolment requests and the enrolment slot, recovery, the file's integrity
// and device binding, and sealed records.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/codec/base64.h"
#include "common/device_key/device_key.h"
#include "vault/tests/core_vault_fixture.h"

namespace zenk::testing {
namespace {

constexpr char kTampered[] = R"({"error":"tampered"})";
constexpr char kRecoveryReply[] = R"({"error":"recovery"})";
constexpr char kLocked[] = R"({"error":"locked"})";
constexpr char kNoEnrolment[] = R"({"error":"invalid","message":"no enrolment in progress"})";
constexpr char kShortPassword[] =
    R"({"error":"invalid","message":"the Primary Password must have at least 8 characters"})";
constexpr char kBadTotp[] = R"({"error":"invalid","message":"TOTP must be 6 or 8 digits, 30 s"})";
constexpr char kOk[] = R"({"ok":true})";

// "é" is two bytes in UTF-8: the length rule counts characters.
std::string two_byte_letters(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += "\xC3\xA9";
  return text;
}

using EnrolmentTest = CoreVaultTest;

TEST_F(EnrolmentTest, RefusedRequestsCreateNothing) {
  struct Case {
    std::string request;
    std::string reply;
  };
  const Case kCases[] = {
      {R"({"op":"enroll_begin"})", kShortPassword},
      {Request("enroll_begin").text("password", two_byte_letters(7)).str(), kShortPassword},
      {R"({"op":"enroll_begin","password":"1234567"})", kShortPassword},
      {R"({"op":"enroll_begin","password":12345678})", kShortPassword},
      // The length rule comes before the TOTP rule.
      {R"({"op":"enroll_begin","password":"short","digits":7})", kShortPassword},
      {R"({"op":"enroll_begin","password":"long enough","digits":7})", kBadTotp},
      {R"({"op":"enroll_begin","password":"long enough","digits":0})", kBadTotp},
      {R"({"op":"enroll_begin","password":"long enough","digits":10,"alg":"SHA1"})", kBadTotp},
      {R"({"op":"enroll_confirm","code":"123456"})", kNoEnrolment},
      {R"({"op":"enroll_cancel"})", kOk},
      {R"({"op":"recover_begin","file":"{}","password":"long enough","code":"x"})", kTampered},
  };
  for (const Case& c : kCases) EXPECT_EQ(call_text(c.request), c.reply) << c.request;
  EXPECT_EQ(status(), status_text(false, false));
}

TEST_F(EnrolmentTest, CharactersCountedEightDigitsAndSha1) {
  const std::string password = two_byte_letters(8);
  const Offer offer = begin(Request("enroll_begin")
                                .text("password", password)
                                .member("digits", json::Value::number(8))
                                .text("alg", "SHA1"));
  // "qr" precedes "uri"; without an account the label is the issuer twice.
  EXPECT_TRUE(offer.reply.starts_with(R"({"qr":"<)")) << offer.reply.substr(0, 40);
  EXPECT_TRUE(offer.uri.starts_with("otpauth://totp/Zenk:Zenk?secret=")) << offer.uri;
  EXPECT_EQ(offer.authenticator.params(), (totp::TotpParams{totp::TotpAlg::kSha1, 8, 30}));

  // A six-digit code for an eight-digit vault is wrong, and the enrolment
  // still waits for the right one.
  EXPECT_EQ(call_text(Request("enroll_confirm").text("code", "123456")), R"({"error":"wrong"})");
  EXPECT_EQ(status(), status_text(true, false));
  const Enrolled vault = confirm(offer.authenticator);
  EXPECT_EQ(status(), status_text(false, true));

  EXPECT_TRUE(vault.file.starts_with(R"({"format":"zenk-vault","version":1,"vault_id":")"));
  EXPECT_NE(vault.file.find(R"("argon":{"m_kib":131072,"t":3,"p":1})"), std::string::npos);
  EXPECT_NE(vault.file.find(R"("params":{"alg":"Sha1","digits":8,"period":30})"), std::string::npos);
  const json::Value file = parse_json(vault.file);
  EXPECT_EQ(file.find("recovery")->as_array().size(), 10u);
  EXPECT_EQ(member_text(*file.find("state"), "mac").size(), 44u);  // 32 bytes in Base64
  EXPECT_EQ(file_state(vault.file), (FileState{step(), 0, 0}));

  // The confirming code cannot unlock: its step is the file's "last_step".
  // The next step's code does, with the same sixteen-byte password.
  call_text(R"({"op":"lock"})");
  const json::Value replayed =
      parse_json(attempt("unlock", vault.file, password, vault.authenticator.code(step())));
  EXPECT_EQ(member_text(replayed, "error"), "wrong");
  advance(kPeriod);
  const json::Value unlocked = parse_json(
      attempt("unlock", member_text(replayed, "file"), password, vault.authenticator.code(step())));
  EXPECT_EQ(member_names(unlocked), (std::vector<std::string>{"file", "ok"}));
}

TEST_F(EnrolmentTest, TheSlotHoldsOneEnrolmentUntilConfirmedOrLocked) {
  const Offer first = begin(Request("enroll_begin").text("password", kPassword));
  const Offer second = begin(Request("enroll_begin").text("password", kPassword).text("account", "b"));
  // The second replaced the first: the first one's codes confirm nothing,
  // and a wrong code leaves the second waiting.
  EXPECT_EQ(call_text(Request("enroll_confirm").text("code", first.authenticator.code(step()))),
            R"({"error":"wrong"})");
  EXPECT_EQ(status(), status_text(true, false));
  confirm(second.authenticator);
  EXPECT_EQ(status(), status_text(false, true));
  EXPECT_EQ(call_text(Request("enroll_confirm").text("code", second.authenticator.code(step()))),
            kNoEnrolment);

  // "lock" ends a waiting enrolment as well as the unlocked vault.
  const Offer third = begin(Request("enroll_begin").text("password", kPassword));
  EXPECT_EQ(status(), status_text(true, true));
  EXPECT_EQ(call_text(R"({"op":"lock"})"), kOk);
  EXPECT_EQ(status(), status_text(false, false));
  EXPECT_EQ(call_text(Request("enroll_confirm").text("code", third.authenticator.code(step()))),
            kNoEnrolment);
}

using RecoveryTest = CoreVaultTest;

TEST_F(RecoveryTest, OnlyAnIssuedCodeWithThePasswordOpens) {
  const Enrolled vault = enrol();
  call_text(R"({"op":"lock"})");
  auto recover = [](std::string_view file, std::string_view password, std::string_view code) {
    return call_text(
        Request("recover_begin").text("file", file).text("password", password).text("code", code));
  };
  std::string one_changed = vault.codes[2];
  one_changed[7] = one_changed[7] == 'A' ? 'B' : 'A';
  const std::string no_entries = edited_file(
      vault.file, [](json::Value& file) { file.find("recovery")->as_array().clear(); });
  EXPECT_EQ(recover(vault.file, kPassword, one_changed), kRecoveryReply);
  EXPECT_EQ(recover(vault.file, "correct horse battery", vault.codes[2]), kRecoveryReply);
  EXPECT_EQ(recover(no_entries, kPassword, vault.codes[2]), kRecoveryReply);

  // Spaces for hyphens are fine, and the state is not read: an edited
  // counter does not stop a recovery.
  std::string spaced = vault.codes[5];
  for (char& c : spaced) {
    if (c == '-') c = ' ';
  }
  const std::string edited_state = edited_file(vault.file, [](json::Value& file) {
    file.find("state")->set("failures", json::Value::number(9));
  });
  const json::Value offer = parse_json(recover(edited_state, kPassword, spaced));
  EXPECT_EQ(member_names(offer), (std::vector<std::string>{"qr", "uri"}));
  EXPECT_EQ(status(), status_text(true, false));

  // Cancelled, the recovery changed nothing: the stored file still unlocks
  // with its old TOTP secret and its old codes still recover.
  EXPECT_EQ(call_text(R"({"op":"enroll_cancel"})"), kOk);
  EXPECT_EQ(status(), status_text(false, false));
  advance(kPeriod);
  const json::Value unlocked =
      parse_json(attempt("unlock", vault.file, kPassword, vault.authenticator.code(step())));
  EXPECT_EQ(member_names(unlocked), (std::vector<std::string>{"file", "ok"}));
  EXPECT_EQ(member_names(parse_json(recover(vault.file, kPassword, vault.codes[9]))),
            (std::vector<std::string>{"qr", "uri"}));
}

using VaultFileTest = CoreVaultTest;

TEST_F(VaultFileTest, EditedStateUnreadableFileAndAnotherUsersFile) {
  const Enrolled vault = enrol();
  call_text(R"({"op":"lock"})");
  advance(kPeriod);
  const std::string code = vault.authenticator.code(step());

  // A state edited without its MAC: "tampered", the file back unchanged and
  // nothing evaluated.
  struct Edit {
    const char* member;
    json::Value value;
  };
  const Edit kEdits[] = {
      {"failures", json::Value::number(1)},
      {"locked_until", json::Value::number(kStart + 100)},
      {"last_step", json::Value()},
  };
  for (const Edit& e : kEdits) {
    const std::string edited = edited_file(vault.file, [&](json::Value& file) {
      file.find("state")->set(e.member, e.value);
    });
    for (const char* op : {"unlock", "reauth"}) {
      const json::Value reply = parse_json(attempt(op, edited, kPassword, code));
      EXPECT_EQ(member_names(reply), (std::vector<std::string>{"error", "file"})) << e.member;
      EXPECT_EQ(member_text(reply, "error"), "tampered") << e.member;
      EXPECT_EQ(member_text(reply, "file"), edited) << e.member;
    }
  }

  // A file that cannot be read comes back as a bare "tampered".
  const std::string version_2 = edited_file(
      vault.file, [](json::Value& file) { file.set("version", json::Value::number(2)); });
  for (const std::string& unreadable : {std::string("{}"), std::string("not json"), version_2}) {
    EXPECT_EQ(attempt("unlock", unreadable, kPassword, code), kTampered) << unreadable;
    EXPECT_EQ(attempt("reauth", unreadable, kPassword, code), kTampered) << unreadable;
  }

  // Another user's device key provider cannot open the device key. (With
  // DPAPI another user is another Windows account, which only a real
  // Windows machine shows; under Wine DPAPI is not bound to the user.)
#if !defined(_WIN32)
  {
    const TempHome other_user;
    other_user.enter();
    const json::Value reply = parse_json(attempt("unlock", vault.file, kPassword, code));
    EXPECT_EQ(member_names(reply), (std::vector<std::string>{"error", "file", "message"}));
    EXPECT_EQ(member_text(reply, "error"), "device");
    EXPECT_EQ(member_text(reply, "message"), platform::kDeviceKeyNotOpened);
    EXPECT_EQ(member_text(reply, "file"), vault.file);
  }
#endif

  // Members the reader does not know are accepted and not written back.
  const std::string noted = edited_file(vault.file, [](json::Value& file) {
    file.set("note", json::Value::string("top"));
    file.find("state")->set("note", json::Value::object());
    file.find("totp")->find("params")->set("note", json::Value::array());
  });
  const json::Value reply = parse_json(attempt("unlock", noted, kPassword, code));
  EXPECT_EQ(member_names(reply), (std::vector<std::string>{"file", "ok"}));
  const std::string written = member_text(reply, "file");
  EXPECT_EQ(written.find("note"), std::string::npos) << written;
  EXPECT_EQ(written.size(), vault.file.size()) << "only the state's numbers changed";
}

using RecordsTest = CoreVaultTest;

std::string blob_json(std::string_view blob) {
  auto bytes = codec::base64_decode<std::vector<std::uint8_t>>(blob.substr(5),
                                                               codec::Base64Alphabet::kUrlUnpadded);
  EXPECT_TRUE(bytes.has_value()) << blob;
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

std::string blob_of(std::string_view json_text) {
  return "ZNK3:" + codec::base64_encode<std::string>(
                       std::span(reinterpret_cast<const std::uint8_t*>(json_text.data()),
                                 json_text.size()),
                       codec::Base64Alphabet::kUrlUnpadded);
}

TEST_F(RecordsTest, BlobsOpenOnlyUnchangedAndInTheirVault) {
  enrol();
  auto seal = [](std::string_view request) { return member_text(parse_json(call_text(request)), "blob"); };
  const std::string blob = seal(R"({"op":"seal","ctx":"login","text":"x"})");
  EXPECT_EQ(call_text(Request("open").text("blob", blob)), R"({"ctx":"login","text":"x"})");
  EXPECT_EQ(call_text(Request("ctx").text("blob", blob)), R"({"ctx":"login"})");
  EXPECT_NE(seal(R"({"op":"seal","ctx":"login","text":"x"})"), blob);
  const std::string empty = seal(R"({"op":"seal"})");
  EXPECT_EQ(call_text(Request("open").text("blob", empty)), R"({"ctx":"","text":""})");

  // The blob's JSON is {"c":..., "s":{"nonce","ct","commit"}}.
  const std::string inner = blob_json(blob);
  EXPECT_TRUE(inner.starts_with(R"({"c":"login","s":{"nonce":")")) << inner;
  json::Value changed_context = parse_json(inner);
  changed_context.set("c", json::Value::string("logon"));
  json::Value changed_text = parse_json(inner);
  json::String& ct = changed_text.find("s")->find("ct")->as_string();
  ct[0] = ct[0] == 'A' ? 'B' : 'A';
  const std::string other_context = blob_of(text_of(changed_context));
  EXPECT_EQ(call_text(Request("ctx").text("blob", other_context)), R"({"ctx":"logon"})")
      << "ctx authenticates nothing";

  const std::string kRefused[] = {
      other_context,
      blob_of(text_of(changed_text)),
      blob + "=",
      "znk3:" + blob.substr(5),
      "ZNK3:",
      "ZNK3",
      "",
      blob.substr(0, blob.size() - 1),
      blob_of(R"({"c":"login"})"),
      blob_of(R"({"c":"login","s":{"nonce":"","ct":"","commit":""},"c":"x"})"),
  };
  for (const std::string& refused : kRefused) {
    EXPECT_EQ(call_text(Request("open").text("blob", refused)), kTampered) << refused;
  }
  for (const std::string& refused : {blob + "=", "znk3:" + blob.substr(5)}) {
    EXPECT_EQ(call_text(Request("ctx").text("blob", refused)), kTampered) << refused;
  }

  // Locked, nothing seals or opens; "ctx" still reads the context.
  EXPECT_EQ(call_text(R"({"op":"lock"})"), kOk);
  EXPECT_EQ(call_text(R"({"op":"seal","ctx":"login","text":"x"})"), kLocked);
  EXPECT_EQ(call_text(Request("open").text("blob", blob)), kLocked);
  EXPECT_EQ(call_text(Request("ctx").text("blob", blob)), R"({"ctx":"login"})");

  // Another vault's data key does not open this vault's records.
  enrol();
  EXPECT_EQ(call_text(Request("open").text("blob", blob)), kTampered);
  EXPECT_EQ(call_text(Request("open").text("blob", empty)), kTampered);
}

}  // namespace
}  // namespace zenk::testing
