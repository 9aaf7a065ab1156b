// zv_call as a whole, through the static call frame: copy, parse, dispatch
// to every operation, serialize, free. Before each request both slots are
// reset to fixed contents (an unlocked vault and a pending enrolment built
// from fixed keys, see fixtures.h), so every input behaves the same however
// often it runs, and "seal", "open" and "enroll_confirm" reach their work.
//
// Requests whose operation derives the password key ("enroll_begin",
// "unlock", "reauth", "recover_begin") are skipped before the call: each
// such request that gets past its first checks runs Argon2id over 128 MiB
// (64 MiB at least, whatever a file says), a second or more per input under
// the sanitizers, which would starve everything else. Their inputs are
// fuzzed without that cost by the vault file target, and the operations
// themselves run in the tests. "upd_file_ok" is skipped when its path names
// something that is not a regular file (a device such as /dev/zero never
// ends, and a FIFO blocks): the caller owns that path, not a request sender.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

#include "common/json/reader.h"
#include "common/json/writer.h"
#include "fuzz/check.h"
#include "fuzz/fixtures.h"
#include "vault/src/ffi/call_frame.h"
#include "vault/src/ffi/request.h"
#include "vault/src/ffi/slots.h"

namespace {

constexpr std::array<std::string_view, 4> kPasswordKeyOperations = {
    "enroll_begin", "unlock", "reauth", "recover_begin"};

const zenk::vault::PendingEnrolment& pending_template() {
  static const std::unique_ptr<zenk::vault::PendingEnrolment> pending =
      zenk::fuzz::fixed_pending_enrolment();
  return *pending;
}

std::unique_ptr<zenk::vault::PendingEnrolment> clone(const zenk::vault::PendingEnrolment& p) {
  auto copy = std::make_unique<zenk::vault::PendingEnrolment>();
  copy->file = p.file;
  copy->totp_secret = p.totp_secret.clone();
  copy->uri = p.uri;
  copy->password_key = p.password_key.clone();
  copy->device_key = p.device_key.clone();
  copy->data_key = p.data_key.clone();
  return copy;
}

bool skipped(std::string_view text) {
  // The frame reads "op" with the same reader and policy.
  auto request = zenk::json::parse(text, zenk::json::Duplicates::kLaterWins);
  if (!request) return false;
  const std::string_view op = zenk::ffi::request_string(*request, "op");
  for (std::string_view slow : kPasswordKeyOperations) {
    if (op == slow) return true;
  }
  if (op == "upd_file_ok") {
    const std::string_view path = zenk::ffi::request_string(*request, "path");
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    return std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zenk::fuzz::install_fixed_seams();
  (void)pending_template();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (skipped(text)) return 0;
  zenk::ffi::unlocked_slot().put(zenk::fuzz::fixed_unlocked_vault());
  zenk::ffi::enrolment_slot().put(clone(pending_template()));

  std::size_t length = 0;
  std::uint8_t* reply = zenk::ffi::call(data, size, &length);
  FUZZ_CHECK(reply != nullptr && length != 0);
  const std::string_view reply_text(reinterpret_cast<const char*>(reply), length);
  auto parsed = zenk::json::parse(reply_text, zenk::json::Duplicates::kRefuse);
  FUZZ_CHECK(parsed.has_value() && parsed->is_object());
  // Compact, and members at every level in ascending byte order of their
  // names: exactly what the sorted writer makes of the parsed reply.
  FUZZ_CHECK(zenk::json::to_text(*parsed) == reply_text);
  zenk::json::wipe_strings(*parsed);
  zenk::ffi::free_reply(reply, length);
  return 0;
}
