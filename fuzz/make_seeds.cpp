// make_seeds OUT_DIR: writes the seed corpus of every fuzz target, one folder
// per target below OUT_DIR, each seed made by the project's own code: a vault
// file from an enrolment through the static call frame, record blobs sealed
// under the fixtures' vault, envelopes signed by the signing tool's core with
// the test keys, update states from the update operations, and the
// hand-written lines of fuzz/seeds/. Nothing is written into the source tree.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/blake3/hasher.h"
#include "common/codec/hex.h"
#include "common/json/writer.h"
#include "fuzz/fixtures.h"
#include "fuzz/pending_folder.h"
#include "testing/core/authenticator.h"
#include "testing/core/call_text.h"
#include "testing/core/replies.h"
#include "testing/core/requests.h"
#include "testing/core/test_keys.h"
#include "tools/zenk-sign/envelope_writer.h"
#include "tools/zenk-sign/key_file.h"
#include "vault/src/update/sealed_state.h"
#include "vault/src/update/update_state.h"
#include "vault/src/vault/records.h"

namespace {

namespace fs = std::filesystem;
using zenk::json::Value;
using zenk::testing::member_text;
using zenk::testing::Request;
using zenk::testing::text_of;

// Ends the run with status 1. Because it cannot return, callers such as parse() and code_for() may
// dereference an optional right after testing it. Seeds written before the failure stay on disk.
[[noreturn]] void fail(std::string_view what) {
  std::cerr << "make_seeds: " << what << "\n";
  std::exit(1);
}

// Numbers and writes the seeds. The one counter runs across all targets, so names never clash in a
// folder, and a seed's number depends on the order of the add() calls: if the first target gets
// seed-1 to seed-3, the next starts at seed-4. A later run into the same root overwrites files of
// the same name but removes none, so a shorter corpus leaves old seeds behind.
class Seeds {
 public:
  explicit Seeds(fs::path root) : root_(std::move(root)) {}

  // Takes the bytes with their length and writes them in binary mode, so embedded NULs and line
  // feeds reach the file unchanged. Equal bytes added twice give two files.
  void add(std::string_view target, std::string_view bytes) {
    const fs::path folder = root_ / std::string(target);
    fs::create_directories(folder);
    const fs::path file = folder / ("seed-" + std::to_string(++count_));
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // One test after the write covers a failed open too, as the stream keeps its failed state from
    // the constructor.
    if (!out) fail("cannot write " + file.string());
  }

  // One seed per non-empty line of fuzz/seeds/NAME; `tab_is_newline` turns
  // the first tab of a line into a line feed (the URL target's base marker).
  void add_lines(std::string_view target, std::string_view name, bool tab_is_newline = false) {
    std::ifstream in(fs::path(ZENK_FUZZ_SOURCE_DIR) / "seeds" / std::string(name));
    if (!in) fail("cannot read seeds/" + std::string(name));
    std::string line;
    while (std::getline(in, line)) {
      // Lines starting with "#" are comments of the seed file, so a seed that itself begins with
      // "#" cannot be given this way.
      if (line.empty() || line.starts_with("#")) continue;
      if (tab_is_newline) {
        // Later tabs stay in the seed: "a", tab, "b", tab, "c" becomes "a", line feed, "b", tab,
        // "c". A line without a tab is added as it stands.
        if (std::size_t tab = line.find('\t'); tab != std::string::npos) line[tab] = '\n';
      }
      add(target, line);
    }
  }

 private:
  fs::path root_;
  int count_ = 0;
};

// Requests are written with their members in the order they were set.
constexpr auto kInOrder = zenk::json::MemberOrder::kAsInserted;

// For texts the generator itself relies on: anything that is not JSON stops the run, with its
// first 80 bytes in the message.
Value parse(std::string_view text) {
  std::optional<Value> value = zenk::testing::read_json(text);
  if (!value) fail("not JSON: " + std::string(text.substr(0, 80)));
  return std::move(*value);
}

// Sends one request through the static call frame and returns the reply.
Value call(const std::string& request) { return parse(zenk::testing::call_text(request)); }

// The code that an authenticator shows at the fixed time for an otpauth URI.
std::string code_for(std::string_view uri) {
  const std::optional<zenk::testing::OtpauthSecret> otpauth = zenk::testing::read_otpauth_uri(uri);
  if (!otpauth) fail("no secret in the enrolment URI");
  // The division gives the TOTP time step: with a period of 30 seconds, time 59 falls in step 1.
  // The step comes from the fixed time and not from the system clock, so it has to agree with the
  // clock that the call frame checks the code against.
  auto code = zenk::testing::otpauth_code(*otpauth, zenk::fuzz::kFixedNow / otpauth->params.period);
  if (!code) fail("no TOTP code");
  return *code;
}

// Every object of `value` (and, with `top`, the value itself) in array
// form: the members' values in their order, as the vault file reader takes.
Value as_arrays(const Value& value, bool top) {
  // Array items are converted with `top` set, whatever the caller passed: the flag spares just the
  // outermost object.
  if (value.is_array()) {
    Value out = Value::array();
    for (const Value& item : value.as_array()) out.push_back(as_arrays(item, true));
    return out;
  }
  if (!value.is_object()) return value;
  // With {"a":{"x":1},"b":2}, `top` false gives {"a":[1],"b":2} and `top` true gives [[1],2].
  // Names are lost in the array form, so the order of the members is what carries the meaning.
  Value out = top ? Value::array() : Value::object();
  for (const zenk::json::Member& m : value.as_object()) {
    Value inner = as_arrays(m.value, true);
    if (top) {
      out.push_back(std::move(inner));
    } else {
      out.set(m.name, std::move(inner));
    }
  }
  return out;
}

// The key and the signer's name are separate arguments, so a caller can make an envelope whose
// name does not belong to its key. Without `key_update` a default value is passed on.
std::string envelope(const zenk::crypto::Ed25519KeyPair& signer_key, std::string_view signer,
                     std::string_view payload, const Value& key_update = {}) {
  return text_of(zenk::update::testing::envelope(signer_key, signer, payload, key_update));
}

// Only the public half of `new_main` goes into the update; `backup` is handed over as a whole key
// pair. The arguments are in another order than those of the helper it calls.
Value key_update(const zenk::crypto::Ed25519KeyPair& backup, std::uint64_t seq,
                 const zenk::crypto::Ed25519KeyPair& new_main) {
  return zenk::update::testing::key_update(seq, zenk::sign::public_key(new_main), backup);
}

// Lies below the 1.2.0 that release_payload() announces, so that release is newer than the running
// version, and equals the version named in the stop announcement.
constexpr std::string_view kVersion = "1.1.18";
// Shared by the enrolment and the later unlock, reauth and recover_begin requests, which must name
// the password the vault file was made with.
constexpr std::string_view kPassword = "correct horse battery staple";

// The digest and the size of 4 describe the bytes "test" in kPendingInstallerBytes. They must
// change together, or the pending target's seeds no longer match the installer beside them.
std::string release_payload(std::uint64_t issued) {
  return R"({"kind":"release","issued":)" + std::to_string(issued) +
         R"(,"version":"1.2.0","url":"https://downloads.zenk.test/zenk-1.2.0.exe",)"
         R"("sha256":"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08",)"
         R"("size":4,"minVersion":"1.0.0","blocked":["1.1.0"],"blockMessage":"Please update"})";
}

// Returns the envelopes in a fixed order that callers index: make_vault_seeds() uses 0, 1 and 4,
// make_pending_seeds() uses 0. Add new ones at the end.
std::vector<std::string> make_envelopes(Seeds& seeds) {
  const zenk::update::testing::TestKeys& keys = zenk::update::testing::test_keys();
  const auto& main_key = keys.main;
  const auto& backup = keys.backup;
  const auto& test = keys.test;
  const auto& rotated = keys.rotated;
  const auto& other = keys.other;
  const std::string release = release_payload(zenk::fuzz::kFixedNow - 60);
  const std::string stop =
      R"({"kind":"release","issued":1,"version":"1.1.18","stop":{"id":"s1","message":"Stopped"}})";

  // These are bare payloads, since the release target signs its input itself. The two addresses
  // are there because it also checks the whole input as a download address. The last one holds a
  // single backslash, which URL parsers following the WHATWG standard read as a slash: the host is
  // then evil.example, although the text up to the next slash ends in downloads.zenk.test.
  for (const std::string& p :
       {release, stop, std::string(R"({"kind":"release","issued":5,"version":"1.1.18"})"),
        std::string(R"({"kind":"release","issued":5,"version":"2.0.0","url":"https://a.code-host.test/x",)"
                    R"("sha256":"AB","size":0})"),
        std::string("https://downloads.zenk.test/zenk.exe"),
        std::string("https://evil.example\\.downloads.zenk.test/")}) {
    seeds.add("release_payload_fuzzer", p);
  }

  // The last two entries differ in form: one is an envelope whose payload claims to be a key
  // update, the other is a key update as bare text with no envelope around it.
  std::vector<std::string> envelopes = {
      envelope(main_key, "main", release),
      envelope(backup, "backup", stop),
      envelope(test, "test", release),
      envelope(other, "main", release),  // signed by a key no ring knows
      envelope(rotated, "main", release, key_update(backup, 1, rotated)),
      envelope(main_key, "main", release, key_update(backup, 2, rotated)),  // the revoked key
      envelope(main_key, "main", R"({"kind":"key-update","seq":1})"),
      text_of(key_update(backup, 3, rotated)),
  };
  for (const std::string& e : envelopes) seeds.add("envelope_fuzzer", e);
  return envelopes;
}

void make_vault_seeds(Seeds& seeds, const std::vector<std::string>& envelopes) {
  // An enrolment through the call frame, with the fixtures' device key
  // provider and clock: the vault file and recovery codes it returns.
  const Value offer = call(Request("enroll_begin")
                               .text("password", kPassword)
                               .text("account", "fuzz@example.test")
                               .str(kInOrder));
  // An empty member is taken as a refusal, and the whole reply goes into the message. The code for
  // enroll_confirm is derived from this URI, so the two calls must stay in this order; the second
  // sends nothing but the code and relies on the enrolment begun by the first.
  const std::string uri = member_text(offer, "uri");
  if (uri.empty()) fail("enroll_begin: " + text_of(offer));
  const std::string code = code_for(uri);
  const Value confirmed = call(Request("enroll_confirm").text("code", code).str(kInOrder));
  const std::string file = member_text(confirmed, "file");
  if (file.empty()) fail("enroll_confirm: " + text_of(confirmed));
  const Value* codes = confirmed.find("codes");
  // Unlike the vault file, the recovery code is optional here: without a list of codes it is
  // empty, and the recover_begin seed is still written with an empty code.
  const std::string recovery_code =
      codes != nullptr && codes->is_array() && !codes->as_array().empty()
          ? std::string(codes->as_array()[0].as_string())
          : std::string();

  // The same file after one wrong code: a failure counted and MACed.
  const Value wrong = call(
      Request("unlock").text("file", file).text("password", kPassword).text("code", "000000")
          .str(kInOrder));
  const std::string failed_file = member_text(wrong, "file");

  // Each file gives three vault seeds: as returned, with the inner objects as arrays, and as
  // arrays throughout. A reply to the wrong code that carries no file is skipped and does not stop
  // the run.
  for (const std::string& f : {file, failed_file}) {
    if (f.empty()) continue;
    seeds.add("vault_file_fuzzer", f);
    seeds.add("json_fuzzer", f);
    const Value parsed = parse(f);
    seeds.add("vault_file_fuzzer", text_of(as_arrays(parsed, false)));
    seeds.add("vault_file_fuzzer", text_of(as_arrays(parsed, true)));
  }

  // Blobs under the fixtures' vault, which the targets keep unlocked.
  const zenk::vault::UnlockedVault fixed = zenk::fuzz::fixed_unlocked_vault();
  // Holds copies of the sealed texts, as each `blob` ends with its loop pass. The requests below
  // pick them by position: 0 is the login record, 2 the note.
  std::vector<std::string> blobs;
  // The empty pair covers a record with neither context nor text; the note has a line feed and a
  // two-byte UTF-8 character.
  for (auto [ctx, text] : {std::pair<std::string_view, std::string_view>{"login:example.test", "hunter2"},
                           {"", ""},
                           {"note", "multi\nline \xC3\xA9 text"}}) {
    auto blob = zenk::vault::seal_record(fixed, ctx, text);
    if (!blob) fail("seal_record");
    blobs.emplace_back(blob->data(), blob->size());
    seeds.add("record_blob_fuzzer", blobs.back());
  }

  // Requests for the call frame, for every operation.
  const std::string state = member_text(
      call(Request("upd_load").member("copies", Value::array()).text("version", kVersion)
               .str(kInOrder)),
      "state");
  // Builds on the state that upd_load returned for an empty list of copies, and feeds it the first
  // envelope. The reply's state is the one after that release.
  const Value checked = call(Request("upd_check")
                                 .text("state", state)
                                 .text("envelope", envelopes[0])
                                 .text("version", kVersion)
                                 .str(kInOrder));
  const std::string checked_state = member_text(checked, "state");
  for (const std::string& s : {state, checked_state}) {
    if (!s.empty()) seeds.add("update_state_fuzzer", s);
  }
  Value copies = Value::array();
  copies.push_back(Value::string(checked_state));
  copies.push_back(Value::string(state));

  // These requests are written as seeds and not sent, so none of them changes the call frame's
  // state here. `copies` is moved into the upd_load request and must not be used after it.
  const std::vector<std::string> requests = {
      Request("status").str(kInOrder),
      Request("lock").str(kInOrder),
      Request("enroll_cancel").str(kInOrder),
      Request("enroll_confirm").text("code", zenk::fuzz::fixed_confirmation_code()).str(kInOrder),
      Request("enroll_confirm").text("code", "123456").str(kInOrder),
      Request("seal").text("ctx", "login:example.test").text("text", "hunter2").str(kInOrder),
      Request("open").text("blob", blobs[0]).str(kInOrder),
      Request("open").text("blob", blobs[2]).str(kInOrder),
      Request("ctx").text("blob", blobs[0]).str(kInOrder),
      Request("enroll_begin").text("password", kPassword).text("alg", "SHA1")
          .member("digits", Value::number(8)).str(kInOrder),
      Request("unlock").text("file", file).text("password", kPassword).text("code", code)
          .str(kInOrder),
      Request("reauth").text("file", file).text("password", kPassword).text("code", code)
          .str(kInOrder),
      Request("recover_begin").text("file", file).text("password", kPassword)
          .text("code", recovery_code).str(kInOrder),
      Request("upd_keys").str(kInOrder),
      Request("upd_load").member("copies", std::move(copies)).text("version", kVersion)
          .str(kInOrder),
      Request("upd_tick").text("state", checked_state).text("version", kVersion).str(kInOrder),
      Request("upd_check").text("state", state).text("envelope", envelopes[1])
          .text("version", kVersion).str(kInOrder),
      Request("upd_check").text("state", checked_state).text("envelope", envelopes[4])
          .text("version", kVersion).str(kInOrder),
      Request("upd_file_ok").text("state", checked_state).text("path", "no-such-installer.exe")
          .str(kInOrder),
      Request("upd_install_result").text("state", checked_state)
          .member("ok", Value::boolean(false)).text("error", "exit code 1603")
          .text("version", kVersion).str(kInOrder),
      R"({"op":"status","op":"lock"})",
      "[]",
  };
  // The text with "op" twice also serves the JSON target: it is accepted when later members win
  // and refused when repeats are.
  for (const std::string& r : requests) {
    seeds.add("zv_call_fuzzer", r);
    seeds.add("json_fuzzer", r);
  }
}

// Writes two states, a new one and one with its optional parts filled in, each as plain JSON and
// sealed, and then the sealed copies together in one text.
void make_update_state_seeds(Seeds& seeds) {
  const zenk::testing::FakeDeviceKeyProvider provider;
  using zenk::update::State;
  State fresh = zenk::update::new_update_state(zenk::fuzz::kFixedNow, zenk::update::FreshState::kNew);
  State full = fresh;
  full.last_issued = zenk::fuzz::kFixedNow - 60;
  full.main = zenk::update::MainKey{2, std::vector<std::uint8_t>(32, 0x5a)};
  full.stop = zenk::update::Stop{"s1", "Stopped \u00e9"};
  full.blocked = true;
  full.block_message = "Please update";
  full.min_version = "1.2.0";
  full.min_since = zenk::fuzz::kFixedNow - 3600;
  // The digest has the right length, 64 characters, but belongs to no real file.
  full.latest = zenk::update::Release{"1.2.0", "https://downloads.zenk.test/zenk-1.2.0.exe",
                                      std::string(64, 'a'), 4};
  full.latest_envelope = R"({"format":"zenk-signed-1"})";
  full.install_failed_at = zenk::fuzz::kFixedNow - 10;
  full.install_error = "exit code 1603";
  std::string copies;
  for (const State& state : {fresh, full}) {
    seeds.add("update_state_fuzzer", text_of(zenk::update::state_to_json(state)));
    auto sealed = zenk::update::seal_update_state(state, provider);
    if (!sealed) fail("seal_update_state");
    seeds.add("update_state_fuzzer", *sealed);
    copies += *sealed + "\n";
  }
  // The joined text is the sealed new state, the sealed full state, an empty line and then "{}",
  // which is not a sealed copy: good and bad lines in one input.
  seeds.add("update_state_fuzzer", copies + "\n{}");
}

// Takes the paths from pending_folder(), as the pending target does, so both must be built with
// the same ZENK_FUZZ_PENDING_DIR. The seeds hold full paths and fit that folder alone.
void make_pending_seeds(Seeds& seeds, const std::vector<std::string>& envelopes) {
  const zenk::fuzz::PendingFolder folder = zenk::fuzz::pending_folder();
  const auto pending = [&](std::string_view path, std::string_view envelope_text) {
    Value p = Value::object();
    p.set("path", Value::string(path));
    p.set("envelope", Value::string(envelope_text));
    seeds.add("pending_fuzzer", text_of(p));
  };
  for (const std::string& e : envelopes) pending(folder.installer.string(), e);
  pending((folder.local / "zenk-1.2.0.exe").string(), envelopes[0]);  // outside the folder
  // A bare file name with no folder, then a text cut off in the middle of its JSON.
  pending("zenk-1.2.0.exe", envelopes[0]);
  seeds.add("pending_fuzzer", "{\"path\":");
}

void make_manifest_seeds(Seeds& seeds) {
  // The files of the manifest target's installation folder, with their
  // BLAKE3 digests: an intact list, one with changed, missing and outside
  // names, and manifests of other kinds.
  const auto digest = [](std::string_view bytes) {
    return zenk::codec::hex_encode(zenk::blake3::hash(zenk::sign::as_bytes(bytes)));
  };
  // The hashed texts must equal the bytes that the manifest target writes into its two files; if
  // either side changes alone, this list stops being the intact one.
  const std::string intact = R"({"engine/zenk.exe":")" + digest("engine bytes") +
                             R"(","zenk-browser.exe":")" + digest("launcher bytes") + R"("})";
  seeds.add("manifest_fuzzer",
            R"({"kind":"files","hash":"blake3","version":"1.2.0","files":)" + intact + "}");
  // "00" is far shorter than a BLAKE3 digest in hex, "../outside" has a number in place of a
  // digest, and zenk-browser.exe, which is in the folder, is not listed.
  seeds.add("manifest_fuzzer",
            R"({"kind":"files","hash":"blake3","version":"1.1.17","files":{"engine/zenk.exe":"00",)"
            R"("missing.dll":")" + digest("") + R"(","../outside":1}})");
  seeds.add("manifest_fuzzer", R"({"kind":"files","hash":"sha256","files":[]})");
  seeds.add("manifest_fuzzer", R"({"kind":"release","version":"9.9.9"})");
}

// Reads its file itself instead of through add_lines(), because each line gives two seeds: the
// body alone and the body in a frame.
void make_host_seeds(Seeds& seeds) {
  std::ifstream in(fs::path(ZENK_FUZZ_SOURCE_DIR) / "seeds" / "host_requests.txt");
  if (!in) fail("cannot read seeds/host_requests.txt");
  std::string body;
  while (std::getline(in, body)) {
    if (body.empty() || body.starts_with("#")) continue;
    seeds.add("host_request_fuzzer", body);
    // The frame: a 4-byte length in the machine's (little-endian) order.
    const auto length = static_cast<std::uint32_t>(body.size());
    // The prefix counts the body without itself: a body of 8 bytes gives 08 00 00 00 and a frame
    // of 12 bytes. The frame target copies the length back out in the same way.
    std::string frame(sizeof length, '\0');
    std::memcpy(frame.data(), &length, sizeof length);
    seeds.add("host_frame_fuzzer", frame + body);
  }
  // The explicit sizes are needed, as a string made from the bare literal would end at its first
  // NUL. This frame announces a length of 0, the next one 16 with 2 bytes following.
  seeds.add("host_frame_fuzzer", std::string("\0\0\0\0", 4));
  seeds.add("host_frame_fuzzer", std::string("\x10\0\0\0{}", 6));  // shorter than announced
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) fail("usage: make_seeds OUT_DIR");
  // Has to come before the first request, since the enrolment uses the device key provider and the
  // clock set here.
  zenk::fuzz::install_fixed_seams();
  Seeds seeds{fs::path(argv[1])};
  seeds.add_lines("json_fuzzer", "json.txt");
  seeds.add_lines("url_fuzzer", "urls.txt", true);
  seeds.add_lines("install_id_fuzzer", "install_ids.txt");
  // Made before the vault and pending seeds, which embed these envelopes in their own texts.
  const std::vector<std::string> envelopes = make_envelopes(seeds);
  for (const std::string& e : envelopes) seeds.add("json_fuzzer", e);
  make_vault_seeds(seeds, envelopes);
  make_update_state_seeds(seeds);
  make_pending_seeds(seeds, envelopes);
  make_manifest_seeds(seeds);
  make_host_seeds(seeds);
  return 0;
}
