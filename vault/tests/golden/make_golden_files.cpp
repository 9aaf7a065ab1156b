// make_golden_files OUT_FOLDER: writes the golden files of golden_inputs.h
// with this build's code. Run once per release whose formats are new; the
// tests never run it. Keys, salts and nonces come from the random source, so
// a run makes new files of the same inputs: the committed ones stay as made.
//
// The vault and the update state are wrapped by the test device key
// provider, whose blobs open on any machine; the POSIX provider's blob is
// made apart, with the fixed master key and machine id.
#include <cstdio>
#include <fstream>
#include <string>

#include "common/codec/base64.h"
#include "common/device_key/posix/device_blob.h"
#include "common/platform/clock.h"
#include "testing/core/authenticator.h"
#include "testing/core/call_text.h"
#include "testing/core/fake_device_key.h"
#include "testing/core/replies.h"
#include "testing/core/requests.h"
#include "vault/src/update/sealed_state.h"
#include "vault/tests/golden/golden_inputs.h"

namespace {

using namespace zenk;

std::uint64_t enrol_clock() noexcept { return golden::kEnrolTime; }

bool write(const std::string& folder, const std::string& name, const std::string& text) {
  std::ofstream out(folder + "/" + name, std::ios::binary);
  out << text;
  out.close();
  if (!out) std::fprintf(stderr, "make_golden_files: cannot write %s/%s\n", folder.c_str(), name.c_str());
  return static_cast<bool>(out);
}

int fail(const char* what, const std::string& reply) {
  std::fprintf(stderr, "make_golden_files: %s: %s\n", what, reply.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_golden_files OUT_FOLDER\n");
    return 2;
  }
  const std::string out = argv[1];
  static const testing::FakeDeviceKeyProvider provider;
  platform::set_device_key_provider_for_testing(&provider);
  platform::set_clock_for_testing(&enrol_clock);

  const std::string offer = testing::call_text(testing::Request("enroll_begin")
                                                   .text("password", golden::kPassword)
                                                   .text("account", golden::kAccount)
                                                   .str());
  const std::string uri = testing::reply_member(offer, "uri");
  if (uri.empty()) return fail("enroll_begin", offer);
  const std::string code = testing::otpauth_uri_code(uri, golden::kEnrolTime / 30);
  const std::string confirmed =
      testing::call_text(testing::Request("enroll_confirm").text("code", code).str());
  const auto reply = testing::read_json(confirmed);
  const std::string file = reply ? testing::member_text(*reply, "file") : "";
  if (file.empty()) return fail("enroll_confirm", confirmed);
  std::string codes;
  for (const json::Value& c : reply->find("codes")->as_array()) {
    codes.append(c.as_string().data(), c.as_string().size()).append("\n");
  }
  const std::string sealed = testing::call_text(testing::Request("seal")
                                                    .text("ctx", golden::kRecordContext)
                                                    .text("text", golden::kRecordText)
                                                    .str());
  const std::string blob = testing::reply_member(sealed, "blob");
  if (blob.empty()) return fail("seal", sealed);

  auto state = update::seal_update_state(golden::golden_update_state(), provider);
  if (!state) return fail("seal_update_state", "failed");
  auto device_blob = platform::posix::seal_device_blob(
      golden::posix_master_key(), golden::posix_device_key(), golden::posix_entropy(),
      golden::kPosixMachineId);
  if (!device_blob) return fail("seal_device_blob", "failed");

  std::string keys;
  for (const auto& [name, hex] : golden::vault_keys(file, golden::kPassword,
                                                    codes.substr(golden::kCodeIndex * 32, 31),
                                                    golden::kCodeIndex, provider)) {
    keys += name + " " + hex + "\n";
  }
  const bool ok = write(out, "vault.json", file + "\n") &&
                  write(out, "recovery-codes.txt", codes) &&
                  write(out, "otpauth-uri.txt", uri + "\n") &&
                  write(out, "record.txt", blob + "\n") &&
                  write(out, "vault-keys.txt", keys) &&
                  write(out, "update-state.txt", *state + "\n") &&
                  write(out, "device-key-posix.txt",
                        std::string(codec::base64_encode<std::string>(*device_blob)) + "\n");
  return ok ? 0 : 1;
}
