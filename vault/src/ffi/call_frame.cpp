#include "vault/src/ffi/call_frame.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common/json/reader.h"
#include "common/json/writer.h"
#include "common/platform/wipe.h"
#include "vault/src/ffi/dispatch.h"
#include "vault/src/ffi/error_reply.h"
#include "vault/src/vault/vault_error.h"

namespace zenk::ffi {
namespace {

constexpr std::size_t kInitialReplyCapacity = 128;

// Owns the frame's copy of the request and wipes it on every way out.
class RequestCopy {
 public:
  RequestCopy(const std::uint8_t* bytes, std::size_t length) {
    if (length != 0) text_.assign(reinterpret_cast<const char*>(bytes), length);
  }
  RequestCopy(const RequestCopy&) = delete;
  RequestCopy& operator=(const RequestCopy&) = delete;
  ~RequestCopy() { wipe(); }

  std::string_view view() const { return text_; }
  void wipe() noexcept { platform::secure_zero(text_.data(), text_.capacity()); }

 private:
  platform::SecretString text_;
};

json::Value build_reply(RequestCopy& copy) {
  auto parsed = json::parse(copy.view(), json::Duplicates::kLaterWins);
  copy.wipe();
  if (!parsed) return invalid_reply("bad request");
  json::Value reply = dispatch(*parsed);
  json::wipe_strings(*parsed);
  return reply;
}

// Copies `text` into a buffer of exactly its length that zv_free releases;
// `text` wipes itself when its owner lets it go.
std::uint8_t* hand_out(const platform::SecretString& text, std::size_t* reply_length) {
  auto* buffer = static_cast<std::uint8_t*>(std::malloc(text.size()));
  if (buffer == nullptr) {
    *reply_length = 0;
    return nullptr;
  }
  std::memcpy(buffer, text.data(), text.size());
  *reply_length = text.size();
  return buffer;
}

std::uint8_t* serve(const std::uint8_t* request, std::size_t request_length,
                    std::size_t* reply_length) {
  RequestCopy copy(request, request_length);
  json::Value reply = build_reply(copy);
  platform::SecretString text;
  text.reserve(kInitialReplyCapacity);
  json::write(reply, text);
  json::wipe_strings(reply);
  std::uint8_t* buffer = hand_out(text, reply_length);
  platform::wipe(text);
  return buffer;
}

// The reply when the work itself could not be done (memory exhausted, or
// anything else unexpected): nothing was changed that the caller must store.
std::uint8_t* fallback(std::size_t* reply_length) noexcept {
  static constexpr std::string_view kReply = R"({"error":"crypto"})";
  auto* buffer = static_cast<std::uint8_t*>(std::malloc(kReply.size()));
  if (buffer == nullptr) {
    *reply_length = 0;
    return nullptr;
  }
  std::memcpy(buffer, kReply.data(), kReply.size());
  *reply_length = kReply.size();
  return buffer;
}

}  // namespace

std::uint8_t* call(const std::uint8_t* request, std::size_t request_length,
                   std::size_t* reply_length) noexcept {
  try {
    return serve(request, request_length, reply_length);
  } catch (...) {
    // Every lock is a scoped guard and every secret a wiping type, so
    // unwinding has released and wiped them by now.
    return fallback(reply_length);
  }
}

void free_reply(std::uint8_t* reply, std::size_t reply_length) noexcept {
  if (reply == nullptr || reply_length == 0) return;
  platform::secure_zero(reply, reply_length);
  std::free(reply);
}

}  // namespace zenk::ffi
