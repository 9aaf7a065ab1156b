/*
 * Checks the reader and the writer of vault files against one complete file text. kFile is joined
 * from named pieces, and the edit tests change one spot of it at a time through `replaced`, so a
 * result can be traced to that spot. Refused edits must give the Tampered error; accepted ones
 * must come back in the writer's canonical form, often kFile itself. Other tests cover the member
 * order, blanks between tokens and the array form. No key is involved: sealed values and MAC are
 * only read and written, not opened or verified.
 */
#include "vault/src/vault/vault_file.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace zenk::vault {
namespace {

// The pieces of one complete file, each in the exact text the writer makes.
const std::string kVaultId = R"("AAECAwQFBgcICQoLDA0ODw==")";  // bytes 00..0f
const std::string kSaltPw = R"("EBESExQVFhcYGRobHB0eHw==")";   // bytes 10..1f
const std::string kArgon = R"({"m_kib":131072,"t":3,"p":1})";
const std::string kDevice = R"({"kind":"dpapi","blob":"AQIDBA=="})";
const std::string kParams = R"({"alg":"Sha1","digits":6,"period":30})";
// The sealed pieces (secret, dek and the two recovery entries) all carry different text, so a
// reader or writer that mixes them up changes the result. It also lets an edit target just one of
// them.
const std::string kSecret =
    R"({"nonce":"ERERERERERERERER",)"
    R"("ct":"EhISEhISEhISEhISEhISEhISEhISEhISEhISEhISEhISEhISEhISEhISEhISEhIS",)"
    R"("commit":"ExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExM="})";
const std::string kDek =
    R"({"nonce":"ISEhISEhISEhISEh",)"
    R"("ct":"IiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIi",)"
    R"("commit":"IyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyM="})";
const std::string kRecovery0 =
    R"({"salt":"MTExMTExMTExMTExMTExMQ==","dek":{"nonce":"MjIyMjIyMjIyMjIy",)"
    R"("ct":"MzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMz",)"
    R"("commit":"NDQ0NDQ0NDQ0NDQ0NDQ0NDQ0NDQ0NDQ0NDQ0NDQ0NDQ="}})";
const std::string kRecovery1 =
    R"({"salt":"QUFBQUFBQUFBQUFBQUFBQQ==","dek":{"nonce":"QkJCQkJCQkJCQkJC",)"
    R"("ct":"Q0NDQ0NDQ0NDQ0NDQ0NDQ0NDQ0NDQ0NDQ0NDQ0NDQ0NDQ0NDQ0NDQ0NDQ0NDQ0ND",)"
    R"("commit":"REREREREREREREREREREREREREREREREREREREREREQ="}})";
const std::string kMac = R"("UVFRUVFRUVFRUVFRUVFRUVFRUVFRUVFRUVFRUVFRUVE=")";
// Uses kMac, so it must stay below it: these strings are built at start-up in the order of their
// definitions, and kFile in turn needs all the pieces above it.
const std::string kState =
    R"({"last_step":57890123,"failures":2,"locked_until":0,"mac":)" + kMac + "}";

// Written without blanks and in the writer's member order, because the tests compare the writer's
// output with this text character by character.
const std::string kFile = R"({"format":"zenk-vault","version":1,"vault_id":)" + kVaultId +
                          R"(,"argon":)" + kArgon + R"(,"salt_pw":)" + kSaltPw +
                          R"(,"device":)" + kDevice + R"(,"totp":{"params":)" + kParams +
                          R"(,"secret":)" + kSecret + R"(},"dek":)" + kDek +
                          R"(,"recovery":[)" + kRecovery0 + "," + kRecovery1 +
                          R"(],"state":)" + kState + "}";

// `text` with its one occurrence of `from` replaced by `to`; a `from` that is
// missing or repeated is a broken test case, not a passing one.
std::string replaced(const std::string& text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  // Searching on from at + 1 finds a second occurrence, even an overlapping one. `"nonce"` alone
  // would be reported, since it occurs four times; that is why one edit below uses
  // `{"nonce":"ERER`.
  EXPECT_EQ(text.find(from, at + 1), std::string::npos) << "ambiguous: " << from;
  // EXPECT_NE records the failure but does not stop the function, and replace would throw on npos.
  if (at == std::string::npos) return text;
  std::string out = text;
  out.replace(at, from.size(), to);
  return out;
}

std::string written(const VaultFile& file) {
  // The writer returns a json::String; the copy makes it a std::string that compares with the
  // expected texts.
  const json::String text = write_vault_file(file);
  return std::string(text.data(), text.size());
}

TEST(VaultFile, ReadsAndWritesBackTheSameText) {
  auto file = parse_vault_file(kFile);
  ASSERT_TRUE(file.has_value());
  // Covers the whole file at once, but would miss a reader and a writer that swap two members in
  // the same way. The checks of single fields below close that gap.
  EXPECT_EQ(written(*file), kFile);

  EXPECT_EQ(file->vault_id[0], 0x00);
  EXPECT_EQ(file->vault_id[15], 0x0f);
  EXPECT_EQ(file->argon.m_kib, 131072u);
  EXPECT_EQ(file->device.kind, "dpapi");
  EXPECT_EQ(file->device.blob, (std::vector<std::uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(file->totp.params.alg, totp::TotpAlg::kSha1);
  EXPECT_EQ(file->totp.secret.nonce.size(), 12u);
  EXPECT_EQ(file->totp.secret.ct.size(), 48u);
  ASSERT_EQ(file->recovery.size(), 2u);
  EXPECT_EQ(file->recovery[1].salt, std::vector<std::uint8_t>(16, 0x41));
  EXPECT_EQ(file->state.last_step, 57890123u);
  EXPECT_EQ(file->state.failures, 2u);
  EXPECT_EQ(file->state.mac, std::vector<std::uint8_t>(32, 0x51));
}

// A vault as enrolment first builds it: the members in their fixed order,
// "last_step" null, an empty "mac" and no recovery entries.
TEST(VaultFile, WritesMembersInTheFixedOrder) {
  VaultFile file;
  for (std::size_t i = 0; i < file.vault_id.size(); ++i) {
    file.vault_id[i] = static_cast<std::uint8_t>(i);
  }
  file.argon = kEnrolmentArgon2Params;
  // Bytes of ff encode to slashes and fb below gives a plus sign, so the output shows both
  // characters in which standard Base64 differs from the URL alphabet.
  file.salt_pw.fill(0xff);
  file.device = {"dpapi", {0xfb}};
  file.totp.params = {totp::TotpAlg::kSha256, 8, 30};
  // One-byte parts, and an empty "ct" in the next value, show that the writer puts out what it is
  // given without checking lengths.
  file.totp.secret = {{1}, {2}, {3}};
  file.dek = {{4}, {}, {5, 6}};
  EXPECT_EQ(written(file),
            R"({"format":"zenk-vault","version":1,"vault_id":"AAECAwQFBgcICQoLDA0ODw==",)"
            R"("argon":{"m_kib":131072,"t":3,"p":1},"salt_pw":"/////////////////////w==",)"
            R"("device":{"kind":"dpapi","blob":"+w=="},)"
            R"("totp":{"params":{"alg":"Sha256","digits":8,"period":30},)"
            R"("secret":{"nonce":"AQ==","ct":"Ag==","commit":"Aw=="}},)"
            R"("dek":{"nonce":"BA==","ct":"","commit":"BQY="},"recovery":[],)"
            R"("state":{"last_step":null,"failures":0,"locked_until":0,"mac":""}})");
}

struct Edit {
  // Becomes the last part of the test's name, so it must be unique within the suite and use only
  // letters, digits and underscores, as GoogleTest demands.
  const char* name;
  std::string from;
  std::string to;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Edit.
// Failures then show the case's name instead of raw bytes.
void PrintTo(const Edit& edit, std::ostream* out) { *out << edit.name; }

class RefusedEdit : public ::testing::TestWithParam<Edit> {};

TEST_P(RefusedEdit, IsTampered) {
  const Edit& edit = GetParam();
  auto file = parse_vault_file(replaced(kFile, edit.from, edit.to));
  // Has to stop the test, since error() may not be called on a result that holds a file.
  ASSERT_FALSE(file.has_value());
  EXPECT_EQ(file.error().kind, VaultErrorKind::kTampered);
}

// Many cases sit just outside a limit: 65535 KiB is one below the accepted 65536, and the ids have
// 15 and 17 bytes instead of 16. Version 4294967297 is 2^32 + 1, which would pass as version 1 if
// cut to 32 bits. "AQIDBB==" differs from "AQIDBA==" only in bits that carry no data, so a lax
// decoder would give the same bytes for both. The repeated unknown member is refused although a
// single one is skipped. A state array needs all four values; only the object form may leave out
// "last_step".
INSTANTIATE_TEST_SUITE_P(
    VaultFile, RefusedEdit,
    ::testing::Values(
        // The validation rules.
        Edit{"version_2", R"("version":1)", R"("version":2)"},
        Edit{"version_0", R"("version":1)", R"("version":0)"},
        Edit{"other_format", R"("zenk-vault")", R"("zenk-vault2")"},
        Edit{"format_case", R"("zenk-vault")", R"("Zenk-vault")"},
        Edit{"vault_id_15_bytes", kVaultId, R"("AAECAwQFBgcICQoLDA0O")"},
        Edit{"vault_id_17_bytes", kVaultId, R"("AAECAwQFBgcICQoLDA0ODxA=")"},
        Edit{"salt_pw_15_bytes", kSaltPw, R"("EBESExQVFhcYGRobHB0e")"},
        Edit{"m_kib_65535", R"("m_kib":131072)", R"("m_kib":65535)"},
        Edit{"t_2", R"("t":3)", R"("t":2)"},
        Edit{"p_0", R"("p":1)", R"("p":0)"},
        Edit{"digits_7", R"("digits":6)", R"("digits":7)"},
        Edit{"period_60", R"("period":30)", R"("period":60)"},
        Edit{"period_0", R"("period":30)", R"("period":0)"},
        // Strict Base64.
        Edit{"base64_without_padding", kVaultId, R"("AAECAwQFBgcICQoLDA0ODw")"},
        Edit{"base64_unused_bits_set", R"("AQIDBA==")", R"("AQIDBB==")"},
        Edit{"base64_url_alphabet", R"("AQIDBA==")", R"("AQID-A==")"},
        Edit{"base64_line_break", R"("AQIDBA==")", R"("AQID\nBA==")"},
        Edit{"padding_inside", kMac, R"("UVFR=VFR")"},
        // Numbers: unsigned decimal integers within range only.
        Edit{"negative", R"("failures":2)", R"("failures":-2)"},
        Edit{"minus_zero", R"("failures":2)", R"("failures":-0)"},
        Edit{"fraction", R"("failures":2)", R"("failures":2.0)"},
        Edit{"exponent", R"("failures":2)", R"("failures":2e0)"},
        Edit{"u32_too_large", R"("failures":2)", R"("failures":4294967296)"},
        Edit{"version_u32_too_large", R"("version":1)", R"("version":4294967297)"},
        Edit{"u64_too_large", R"("last_step":57890123)", R"("last_step":18446744073709551616)"},
        Edit{"locked_until_negative", R"("locked_until":0)", R"("locked_until":-1)"},
        // Types.
        Edit{"version_as_text", R"("version":1)", R"("version":"1")"},
        Edit{"last_step_as_text", R"("last_step":57890123)", R"("last_step":"57890123")"},
        Edit{"kind_as_number", R"("kind":"dpapi")", R"("kind":1)"},
        Edit{"alg_lower_case", R"("Sha1")", R"("sha1")"},
        Edit{"alg_upper_case", R"("Sha1")", R"("SHA1")"},
        Edit{"recovery_not_array", "[" + kRecovery0 + "," + kRecovery1 + "]", kRecovery0},
        Edit{"recovery_entry_not_object", kRecovery1, "null"},
        Edit{"state_null", kState, "null"},
        // Shape: repeated and missing members, arrays of the wrong length.
        Edit{"repeated_member", R"("version":1,)", R"("version":1,"version":1,)"},
        Edit{"repeated_nested_member", R"("t":3,)", R"("t":3,"t":3,)"},
        Edit{"repeated_unknown_member", R"({"format")", R"({"note":1,"note":2,"format")"},
        Edit{"missing_member", R"("salt_pw":)" + kSaltPw + ",", ""},
        Edit{"missing_nested_member", R"("failures":2,)", ""},
        Edit{"missing_commit", R"(,"commit":"ExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExM=")",
             ""},
        Edit{"array_too_short", kArgon, "[131072,3]"},
        Edit{"array_too_long", kArgon, "[131072,3,1,1]"},
        Edit{"state_array_without_last_step", kState, "[2,0," + kMac + "]"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(VaultFile, RefusesTextsThatAreNotOneFile) {
  // Nothing at all, valid JSON of the wrong shape, extra text after the file, the file wrapped in
  // an array, and the file without its last brace.
  for (const std::string& text : {std::string(), std::string("null"), std::string("[]"),
                                  kFile + "x", kFile + "}", "[" + kFile + "]",
                                  kFile.substr(0, kFile.size() - 1)}) {
    // Forty characters are enough to tell most of the texts apart without printing a whole file.
    SCOPED_TRACE(text.substr(0, 40));
    auto file = parse_vault_file(text);
    ASSERT_FALSE(file.has_value());
    EXPECT_EQ(file.error().kind, VaultErrorKind::kTampered);
  }
}

// What the writer gives back for an accepted edit.
enum class Written : std::uint8_t {
  kOriginal,  // kFile (with `written_from` replaced by `written_to` when set)
  kEdited,    // the edited text itself: it was already canonical
};

// The constructor's defaults let a case with three arguments mean "the writer gives back kFile".
// The last two strings matter only with kOriginal; an empty written_from says that kFile is
// expected unchanged.
struct AcceptedEdit {
  AcceptedEdit(const char* name_, std::string from_, std::string to_,
               Written written_ = Written::kOriginal, std::string written_from_ = {},
               std::string written_to_ = {})
      : name(name_), from(std::move(from_)), to(std::move(to_)), written(written_),
        written_from(std::move(written_from_)), written_to(std::move(written_to_)) {}

  const char* name;
  std::string from;
  std::string to;
  Written written;
  std::string written_from;
  std::string written_to;
};

void PrintTo(const AcceptedEdit& edit, std::ostream* out) { *out << edit.name; }

class AcceptedVariant : public ::testing::TestWithParam<AcceptedEdit> {};

TEST_P(AcceptedVariant, IsReadAndWrittenCanonically) {
  const AcceptedEdit& edit = GetParam();
  const std::string text = replaced(kFile, edit.from, edit.to);
  auto file = parse_vault_file(text);
  ASSERT_TRUE(file.has_value());
  // Three outcomes: the edited text itself, kFile, or kFile with a change of its own. For
  // missing_last_step the input lacks the member, while the expected output is kFile with
  // "last_step":null, so neither of the first two would fit.
  const std::string expected =
      edit.written == Written::kEdited ? text
      : edit.written_from.empty()      ? kFile
                                       : replaced(kFile, edit.written_from, edit.written_to);
  EXPECT_EQ(written(*file), expected);
}

INSTANTIATE_TEST_SUITE_P(
    VaultFile, AcceptedVariant,
    ::testing::Values(
        // Unknown members are skipped at every level and not written back.
        AcceptedEdit{"note_top", R"({"format")", R"({"note":"x","format")"},
        AcceptedEdit{"note_argon", R"("p":1})", R"("p":1,"note":[1,{"a":null}]})"},
        AcceptedEdit{"note_device", R"("kind")", R"("note":{},"kind")"},
        AcceptedEdit{"note_totp", R"("params")", R"("note":true,"params")"},
        AcceptedEdit{"note_params", R"("alg")", R"("note":-1.5e3,"alg")"},
        AcceptedEdit{"note_sealed", R"({"nonce":"ERER)", R"({"note":"","nonce":"ERER)"},
        AcceptedEdit{"note_recovery_entry", R"({"salt":"MTEx)", R"({"note":0,"salt":"MTEx)"},
        AcceptedEdit{"note_state", R"("mac")", R"("note":null,"mac")"},
        // Members in any order, escapes in strings.
        AcceptedEdit{"other_member_order", kArgon, R"({"p":1,"t":3,"m_kib":131072})"},
        AcceptedEdit{"escaped_text", R"("dpapi")", R"("dp\u0061pi")"},
        // "last_step" missing or null reads as no step and is written as null.
        AcceptedEdit{"missing_last_step", R"("last_step":57890123,)", "", Written::kOriginal,
                     R"("last_step":57890123)", R"("last_step":null)"},
        AcceptedEdit{"null_last_step", "57890123", "null", Written::kEdited},
        // The array form of every structured value.
        AcceptedEdit{"argon_array", kArgon, "[131072,3,1]"},
        AcceptedEdit{"params_array", kParams, R"(["Sha1",6,30])"},
        AcceptedEdit{"device_array", kDevice, R"(["dpapi","AQIDBA=="])"},
        AcceptedEdit{"sealed_array", kDek,
                     R"(["ISEhISEhISEhISEh",)"
                     R"("IiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIi",)"
                     R"("IyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyM="])"},
        AcceptedEdit{"recovery_entry_array", kRecovery0,
                     R"(["MTExMTExMTExMTExMTExMQ==",{"nonce":"MjIyMjIyMjIyMjIy",)"
                     R"("ct":"MzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMz",)"
                     R"("commit":"NDQ0NDQ0NDQ0NDQ0NDQ0NDQ0NDQ0NDQ0NDQ0NDQ0NDQ="}])"},
        AcceptedEdit{"state_array", kState, "[57890123,2,0," + kMac + "]"},
        AcceptedEdit{"state_array_null_step", kState, "[null,2,0," + kMac + "]", Written::kOriginal,
                     R"("last_step":57890123)", R"("last_step":null)"},
        // Limits that are still inside the rules.
        AcceptedEdit{"lowest_memory", R"("m_kib":131072)", R"("m_kib":65536)", Written::kEdited},
        AcceptedEdit{"digits_8_sha256", kParams, R"({"alg":"Sha256","digits":8,"period":30})",
                     Written::kEdited},
        AcceptedEdit{"failures_u32_max", R"("failures":2)", R"("failures":4294967295)", Written::kEdited},
        AcceptedEdit{"last_step_u64_max", "57890123", "18446744073709551615", Written::kEdited},
        AcceptedEdit{"locked_until_u64_max", R"("locked_until":0)",
                     R"("locked_until":18446744073709551615)", Written::kEdited},
        AcceptedEdit{"no_recovery", "[" + kRecovery0 + "," + kRecovery1 + "]", "[]", Written::kEdited},
        AcceptedEdit{"empty_mac", kMac, R"("")", Written::kEdited}),
    [](const auto& test) { return std::string(test.param.name); });

// Spaces, tabs, carriage returns and line feeds around every token.
TEST(VaultFile, AcceptsBlanksBetweenTokensAndWritesCompactly) {
  std::string spread = " \r\n";
  for (char c : kFile) {
    spread += c;
    // Inserting after these characters is harmless only because none of them occurs inside a
    // string of kFile. A new piece with, say, a colon in its text would have its value changed
    // here.
    if (c == ',' || c == ':' || c == '{' || c == '[') spread += "\n\t ";
    if (c == ']' || c == '}') spread += " \r\n";
  }
  auto file = parse_vault_file(spread);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(written(*file), kFile);
}

TEST(VaultFile, AcceptsTheArrayFormThroughout) {
  // Builds one sealed value as an array in the order nonce, ct, commit, the same order as the
  // names in read_sealed.
  auto sealed = [](const char* nonce, const char* ct, const char* commit) {
    return std::string("[\"") + nonce + "\",\"" + ct + "\",\"" + commit + "\"]";
  };
  // Position replaces the names, so the values follow the member order of kFile from "format" to
  // "state". The second recovery entry stays in object form, which shows that both forms may be
  // mixed in one file.
  const std::string text =
      std::string("[\"zenk-vault\",1,") + kVaultId + ",[131072,3,1]," + kSaltPw +
      R"(,["dpapi","AQIDBA=="],[["Sha1",6,30],)" +
      sealed("ERERERERERERERER",
             "EhISEhISEhISEhISEhISEhISEhISEhISEhISEhISEhISEhISEhISEhISEhISEhIS",
             "ExMTExMTExMTExMTExMTExMTExMTExMTExMTExMTExM=") +
      "]," +
      sealed("ISEhISEhISEhISEh",
             "IiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIiIi",
             "IyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyM=") +
      R"(,[["MTExMTExMTExMTExMTExMQ==",)" +
      sealed("MjIyMjIyMjIyMjIy",
             "MzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMzMz",
             "NDQ0NDQ0NDQ0NDQ0NDQ0NDQ0NDQ0NDQ0NDQ0NDQ0NDQ=") +
      "]," + kRecovery1 + "],[57890123,2,0," + kMac + "]]";
  auto file = parse_vault_file(text);
  ASSERT_TRUE(file.has_value());
  // The form of the input is not kept: a file read from arrays is written as objects.
  EXPECT_EQ(written(*file), kFile);
}

}  // namespace
}  // namespace zenk::vault
