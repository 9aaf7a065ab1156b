/*
 * Signs with, lists and creates Ed25519 keys that live in a PKCS#11 token, by way of a module
 * loaded at run time. The three entry points share one path: load the module, select tokens by the
 * URI's attributes, open a session, then search for objects. Signing and key generation also log
 * in, while listing does not. Opening a signer ends by handing module, session and key handle to a
 * TokenSigner, which then makes signatures with them. A session has to be closed before its module
 * is finalised, so the module is declared first wherever both are held.
 */
#include "tools/zenk-sign/token_signer.h"

#include <p11-kit/pkcs11.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>

#include "common/codec/base64.h"
#include "common/platform/shared_library.h"

namespace zenk::sign {
namespace {

// CK_ULONG is 32 bits on 64-bit Windows: every size goes through here.
std::optional<CK_ULONG> ck_size(std::size_t size) noexcept {
  // Where CK_ULONG has 32 bits the largest size is 4294967295; a size of 4294967296 gives none
  // here, where a bare cast would turn it into 0.
  if (size > std::numeric_limits<CK_ULONG>::max()) return std::nullopt;
  return static_cast<CK_ULONG>(size);
}

std::string rv_text(const char* call, CK_RV rv) {
  char text[64];
  // A C_Sign result of 0x30 becomes "C_Sign returned 0x30". The longest call name passed in has 17
  // characters, which with 12 of fixed text and 16 hex digits makes 45, so the buffer is large
  // enough.
  std::snprintf(text, sizeof text, "%s returned 0x%lx", call, static_cast<unsigned long>(rv));
  return text;
}

TokenFailure module_failed(const char* call, CK_RV rv) {
  return {TokenError::kModuleFailed, rv_text(call, rv)};
}

std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    // The high half goes first: 0x2b gives "2", then "b". Every byte takes two digits, so ids of
    // different bytes never print alike.
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// A fixed-width, space-padded field of the token information.
std::string_view padded_field(std::span<const unsigned char> field) {
  // These fields carry no terminating null, so the length must come from the span. Only the tail
  // is trimmed: blanks inside a label stay, and a field of blanks alone becomes empty. The result
  // points into `field` and must not outlive it.
  std::string_view text(reinterpret_cast<const char*>(field.data()), field.size());
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  return text;
}

// The loaded module, initialised; finalised and unloaded when it dies.
class Module {
 public:
  // Goes from cheap checks to ones with effects: the path, the library, the function list, its
  // entries, and only then C_Initialize. No Module exists before initialisation has succeeded, so
  // a failed load never leads to C_Finalize.
  static std::expected<std::unique_ptr<Module>, TokenFailure> load(const std::string& path) {
    if (path.empty()) return std::unexpected(TokenFailure{TokenError::kNoModule, ""});
    // A bare name would be looked for along the system's search paths;
    // a module is code run with the owner's keys, so only the named file
    // may be loaded.
    if (!std::filesystem::path(path).is_absolute()) {
      return std::unexpected(TokenFailure{TokenError::kModulePath, path});
    }
    auto library = platform::SharedLibrary::open(path);
    if (!library) return std::unexpected(TokenFailure{TokenError::kModuleLoad, library.error()});
    auto get_list = reinterpret_cast<CK_C_GetFunctionList>(library->symbol("C_GetFunctionList"));
    if (get_list == nullptr) {
      return std::unexpected(TokenFailure{TokenError::kNotAModule, path + " has no C_GetFunctionList"});
    }
    CK_FUNCTION_LIST* functions = nullptr;
    // A module can report success and still leave the pointer null; that is refused too, and the
    // detail then reads "C_GetFunctionList returned 0x0".
    if (CK_RV rv = get_list(&functions); rv != CKR_OK || functions == nullptr) {
      return std::unexpected(TokenFailure{TokenError::kNotAModule, rv_text("C_GetFunctionList", rv)});
    }
    // A list with a hole would be a call through a null pointer later.
    for (const void* call :
         {reinterpret_cast<const void*>(functions->C_Initialize),
          reinterpret_cast<const void*>(functions->C_Finalize),
          reinterpret_cast<const void*>(functions->C_GetSlotList),
          reinterpret_cast<const void*>(functions->C_GetTokenInfo),
          reinterpret_cast<const void*>(functions->C_GetMechanismList),
          reinterpret_cast<const void*>(functions->C_OpenSession),
          reinterpret_cast<const void*>(functions->C_CloseSession),
          reinterpret_cast<const void*>(functions->C_Login),
          reinterpret_cast<const void*>(functions->C_FindObjectsInit),
          reinterpret_cast<const void*>(functions->C_FindObjects),
          reinterpret_cast<const void*>(functions->C_FindObjectsFinal),
          reinterpret_cast<const void*>(functions->C_GetAttributeValue),
          reinterpret_cast<const void*>(functions->C_SignInit),
          reinterpret_cast<const void*>(functions->C_Sign)}) {
      if (call == nullptr) {
        return std::unexpected(TokenFailure{TokenError::kNotAModule, path + " lacks a call zenk-sign makes"});
      }
    }
    // Null arguments tell the module that it will not be called from several threads at once, so
    // whoever uses the returned Module has to keep to that.
    const CK_RV rv = functions->C_Initialize(nullptr);
    // Already initialised means that other code in this process uses the same module. That is no
    // failure, but finalize_ then stays false: finalising here would end the other user's sessions
    // as well.
    if (rv != CKR_OK && rv != CKR_CRYPTOKI_ALREADY_INITIALIZED) {
      return std::unexpected(module_failed("C_Initialize", rv));
    }
    return std::unique_ptr<Module>(new Module(*std::move(library), functions, rv == CKR_OK));
  }

  // A copy would finalise the module a second time.
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  ~Module() {
    if (finalize_) fn->C_Finalize(nullptr);
  }

  // Points into the loaded library, so it may be used only while library_ is still open.
  CK_FUNCTION_LIST* const fn;

 private:
  Module(platform::SharedLibrary library, CK_FUNCTION_LIST* functions, bool finalize)
      : fn(functions), library_(std::move(library)), finalize_(finalize) {}
  platform::SharedLibrary library_;  // destroyed after ~Module's body finalised
  bool finalize_;
};

// An open session, closed when it dies.
class Session {
 public:
  // Keeps the module's function list but does not own the module: the Module must outlive every
  // Session made from it.
  Session(const Module& module, CK_SESSION_HANDLE handle) : fn_(module.fn), handle_(handle) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  // Closing the last session this process has with a token also ends the login there. The return
  // value is dropped, as a destructor has nobody to report it to.
  ~Session() { fn_->C_CloseSession(handle_); }
  CK_SESSION_HANDLE get() const noexcept { return handle_; }
  CK_FUNCTION_LIST* fn() const noexcept { return fn_; }

 private:
  CK_FUNCTION_LIST* fn_;
  CK_SESSION_HANDLE handle_;
};

// `info` is a snapshot taken during selection; pin_for later reads its flags and label without
// asking the token again.
struct SelectedToken {
  CK_SLOT_ID slot;
  CK_TOKEN_INFO info;
};

// The one token that the URI's token attributes select.
std::expected<std::vector<SelectedToken>, TokenFailure> matching_tokens(const Module& module,
                                                                        const Pkcs11Uri& uri) {
  // The slot list takes two calls: a null buffer asks for the number, the second call fills the
  // buffer. CK_TRUE leaves out slots with no token in them. With a count of 0 the second call is
  // skipped, because an empty vector may hand out a null pointer, which would again be a question
  // for the number.
  CK_ULONG count = 0;
  if (CK_RV rv = module.fn->C_GetSlotList(CK_TRUE, nullptr, &count); rv != CKR_OK) {
    return std::unexpected(module_failed("C_GetSlotList", rv));
  }
  std::vector<CK_SLOT_ID> slots(count);
  if (count > 0) {
    if (CK_RV rv = module.fn->C_GetSlotList(CK_TRUE, slots.data(), &count); rv != CKR_OK) {
      return std::unexpected(module_failed("C_GetSlotList", rv));
    }
    // A token may have been pulled out between the two calls; the second one sets `count` to the
    // slots it really wrote.
    slots.resize(count);
  }
  std::vector<SelectedToken> out;
  for (CK_SLOT_ID slot : slots) {
    CK_TOKEN_INFO info{};
    // A slot may hold a token nobody has set up yet (SoftHSM always offers
    // one); it holds no keys and cannot open a session.
    if (module.fn->C_GetTokenInfo(slot, &info) != CKR_OK ||
        (info.flags & CKF_TOKEN_INITIALIZED) == 0) {
      continue;
    }
    // An attribute missing from the URI accepts any value, and one that is given must equal the
    // whole trimmed field. So token=main matches a label "main" padded to 32 bytes but not
    // "main2", and a URI without token attributes selects every initialised token.
    auto matches = [](const std::optional<std::string>& wanted, std::span<const unsigned char> field) {
      return !wanted || padded_field(field) == *wanted;
    };
    if (matches(uri.token, info.label) && matches(uri.manufacturer, info.manufacturerID) &&
        matches(uri.model, info.model) && matches(uri.serial, info.serialNumber)) {
      out.push_back({slot, info});
    }
  }
  return out;
}

std::expected<SelectedToken, TokenFailure> one_token(const Module& module, const Pkcs11Uri& uri) {
  auto tokens = matching_tokens(module, uri);
  if (!tokens) return std::unexpected(tokens.error());
  // A key must not be used or made on a token picked by chance, so two matches are as much an
  // error as none. The detail tells them apart: "0 tokens matched" or "2 tokens matched; name one
  // with token=".
  if (tokens->size() != 1) {
    return std::unexpected(TokenFailure{
        TokenError::kNoToken, std::to_string(tokens->size()) + " tokens matched" +
                                  (tokens->size() > 1 ? "; name one with token=" : "")});
  }
  return tokens->front();
}

bool has_mechanism(const Module& module, CK_SLOT_ID slot, CK_MECHANISM_TYPE wanted) {
  CK_ULONG count = 0;
  // A token that cannot list its mechanisms counts as one without the mechanism, so callers report
  // kMechanism and not a module failure.
  if (module.fn->C_GetMechanismList(slot, nullptr, &count) != CKR_OK) return false;
  std::vector<CK_MECHANISM_TYPE> mechanisms(count);
  if (count > 0 && module.fn->C_GetMechanismList(slot, mechanisms.data(), &count) != CKR_OK) {
    return false;
  }
  // The minimum lets the list shrink but never grow: growing would add zero entries that the token
  // did not report, and 0 is itself a mechanism number.
  mechanisms.resize(std::min<std::size_t>(count, mechanisms.size()));
  return std::find(mechanisms.begin(), mechanisms.end(), wanted) != mechanisms.end();
}

std::expected<std::unique_ptr<Session>, TokenFailure> open_session(const Module& module,
                                                                  CK_SLOT_ID slot, bool write) {
  CK_SESSION_HANDLE handle = CK_INVALID_HANDLE;
  // PKCS#11 requires CKF_SERIAL_SESSION in every call. Creating objects that stay on the token
  // needs a read-write session; signing and listing do with a read-only one.
  const CK_FLAGS flags = CKF_SERIAL_SESSION | (write ? CKF_RW_SESSION : 0);
  if (CK_RV rv = module.fn->C_OpenSession(slot, flags, nullptr, nullptr, &handle); rv != CKR_OK) {
    return std::unexpected(module_failed("C_OpenSession", rv));
  }
  return std::make_unique<Session>(module, handle);
}

TokenFailure login_failure(CK_RV rv) {
  // A PIN with characters or a length that the token does not allow cannot be the right one, so
  // all three codes count as a wrong PIN. A locked PIN is kept apart, since another attempt cannot
  // help there.
  if (rv == CKR_PIN_INCORRECT || rv == CKR_PIN_INVALID || rv == CKR_PIN_LEN_RANGE) {
    return {TokenError::kWrongPin, ""};
  }
  if (rv == CKR_PIN_LOCKED) return {TokenError::kPinLocked, ""};
  return module_failed("C_Login", rv);
}

// Logs in as `user` with `pin`, or with none on a protected path.
std::expected<void, TokenFailure> login(const Session& session, CK_USER_TYPE user,
                                        const platform::SecretString* pin) {
  // A null pointer with size 0 is how PKCS#11 asks the token to collect the PIN itself, for
  // instance on its own keypad.
  CK_UTF8CHAR_PTR pin_bytes = nullptr;
  CK_ULONG pin_size = 0;
  if (pin != nullptr) {
    auto size = ck_size(pin->size());
    if (!size) return std::unexpected(TokenFailure{TokenError::kWrongPin, ""});
    // Some modules refuse a null pointer even for an empty PIN.
    static CK_UTF8CHAR empty = 0;
    // The cast only fits the C signature, which has no const; C_Login takes the PIN as input.
    pin_bytes = pin->empty() ? &empty
                             : reinterpret_cast<CK_UTF8CHAR_PTR>(const_cast<char*>(pin->data()));
    pin_size = *size;
  }
  const CK_RV rv = session.fn()->C_Login(session.get(), user, pin_bytes, pin_size);
  // The login state belongs to the token and is shared by all sessions of the process, so a user
  // login that already stands is good enough. A context-specific login authorises one operation
  // and gets no such allowance.
  if (rv == CKR_OK || (user == CKU_USER && rv == CKR_USER_ALREADY_LOGGED_IN)) return {};
  return std::unexpected(login_failure(rv));
}

// The PIN for `token`, or none when it has a protected authentication path.
std::expected<std::optional<platform::SecretString>, TokenFailure> pin_for(
    const SelectedToken& token, const PinSource& source) {
  // Checked before read_pin, so nobody is asked for a PIN that the token would refuse anyway.
  if ((token.info.flags & CKF_USER_PIN_LOCKED) != 0) {
    return std::unexpected(TokenFailure{TokenError::kPinLocked, ""});
  }
  // None is a success here: the callers turn it into a null pointer for login, which leaves the
  // PIN entry to the token.
  if ((token.info.flags & CKF_PROTECTED_AUTHENTICATION_PATH) != 0) return std::nullopt;
  const std::string prompt =
      "PIN of token \"" + std::string(padded_field(token.info.label)) + "\": ";
  auto pin = read_pin(source, prompt);
  if (!pin) return std::unexpected(pin.error());
  return std::optional<platform::SecretString>(*std::move(pin));
}

// The handles of the objects that match `attributes`.
std::expected<std::vector<CK_OBJECT_HANDLE>, TokenFailure> find_objects(
    const Session& session, std::span<CK_ATTRIBUTE> attributes) {
  auto count = ck_size(attributes.size());
  if (!count) return std::unexpected(TokenFailure{TokenError::kNoKey, "too many attributes"});
  // A session can run only one search at a time. Once this call has succeeded, every way out must
  // go through C_FindObjectsFinal, or the next search on the session would be refused.
  if (CK_RV rv = session.fn()->C_FindObjectsInit(session.get(), attributes.data(), *count);
      rv != CKR_OK) {
    return std::unexpected(module_failed("C_FindObjectsInit", rv));
  }
  std::vector<CK_OBJECT_HANDLE> out;
  std::array<CK_OBJECT_HANDLE, 16> batch{};
  // Handles come in batches of up to 16 until a call finds none: 20 matches take three calls, with
  // 16, 4 and 0 handles. A short batch does not end the loop, only an empty one does.
  for (;;) {
    CK_ULONG found = 0;
    const CK_RV rv = session.fn()->C_FindObjects(session.get(), batch.data(),
                                                 static_cast<CK_ULONG>(batch.size()), &found);
    if (rv != CKR_OK) {
      session.fn()->C_FindObjectsFinal(session.get());
      return std::unexpected(module_failed("C_FindObjects", rv));
    }
    if (found == 0) break;
    out.insert(out.end(), batch.begin(), batch.begin() + std::min<std::size_t>(found, batch.size()));
  }
  session.fn()->C_FindObjectsFinal(session.get());
  return out;
}

// The objects of `object_class` (and `key_type`) with the URI's label and id.
std::expected<std::vector<CK_OBJECT_HANDLE>, TokenFailure> find_selected(
    const Session& session, CK_OBJECT_CLASS object_class, std::optional<CK_KEY_TYPE> key_type,
    const Pkcs11Uri& uri) {
  // Local copies, because CK_ATTRIBUTE wants pointers that are not const; they have to live until
  // find_objects returns.
  std::string label = uri.object.value_or("");
  std::vector<std::uint8_t> id = uri.id.value_or(std::vector<std::uint8_t>{});
  auto label_size = ck_size(label.size());
  auto id_size = ck_size(id.size());
  if (!label_size || !id_size) {
    return std::unexpected(TokenFailure{TokenError::kNoKey, "the label or id is too long"});
  }
  CK_KEY_TYPE type = key_type.value_or(0);
  // Only what is known goes into the template. An absent label must be left out and not sent as
  // empty, as an empty value would match only objects whose label is empty. The 0 that stands in
  // for a missing key type is likewise never sent.
  std::vector<CK_ATTRIBUTE> wanted{{CKA_CLASS, &object_class, sizeof object_class}};
  if (key_type) wanted.push_back({CKA_KEY_TYPE, &type, sizeof type});
  if (uri.object) wanted.push_back({CKA_LABEL, label.data(), *label_size});
  if (uri.id) wanted.push_back({CKA_ID, id.data(), *id_size});
  return find_objects(session, wanted);
}

// The value of attribute `type` of `object`, or none when it has none.
std::optional<std::vector<std::uint8_t>> attribute(const Session& session, CK_OBJECT_HANDLE object,
                                                   CK_ATTRIBUTE_TYPE type) {
  // The first call, with a null pValue, only reports the length. ulValueLen keeps that length and
  // so serves as the buffer's capacity in the second call. A failure of either call gives none,
  // and the callers decide whether the attribute was needed.
  CK_ATTRIBUTE query{type, nullptr, 0};
  if (session.fn()->C_GetAttributeValue(session.get(), object, &query, 1) != CKR_OK ||
      query.ulValueLen == CK_UNAVAILABLE_INFORMATION) {
    return std::nullopt;
  }
  // CK_UNAVAILABLE_INFORMATION is the largest CK_ULONG, so it has to be ruled out before this
  // allocation.
  std::vector<std::uint8_t> value(query.ulValueLen);
  query.pValue = value.empty() ? nullptr : value.data();
  if (session.fn()->C_GetAttributeValue(session.get(), object, &query, 1) != CKR_OK) {
    return std::nullopt;
  }
  value.resize(std::min<std::size_t>(query.ulValueLen, value.size()));
  return value;
}

std::optional<CK_ULONG> ulong_attribute(const Session& session, CK_OBJECT_HANDLE object,
                                        CK_ATTRIBUTE_TYPE type) {
  CK_ULONG value = 0;
  CK_ATTRIBUTE query{type, &value, sizeof value};
  // None compares unequal to every number, so a caller testing `!= CKK_EC_EDWARDS` also refuses an
  // object without a readable key type.
  if (session.fn()->C_GetAttributeValue(session.get(), object, &query, 1) != CKR_OK) {
    return std::nullopt;
  }
  return value;
}

bool bool_attribute(const Session& session, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type) {
  CK_BBOOL value = CK_FALSE;
  CK_ATTRIBUTE query{type, &value, sizeof value};
  // A missing or unreadable attribute counts as false, which is also the PKCS#11 default for
  // CKA_ALWAYS_AUTHENTICATE, the attribute asked for here.
  return session.fn()->C_GetAttributeValue(session.get(), object, &query, 1) == CKR_OK &&
         value == CK_TRUE;
}

// The curve of CKA_EC_PARAMS, as an OID (1.3.101.112) or, as some tools
// write it, the printable string "edwards25519".
constexpr std::uint8_t kEd25519Oid[] = {0x06, 0x03, 0x2b, 0x65, 0x70};
constexpr std::uint8_t kEd25519Name[] = {0x13, 0x0c, 'e', 'd', 'w', 'a', 'r', 'd',
                                         's',  '2',  '5', '5', '1', '9'};

bool is_ed25519_params(std::span<const std::uint8_t> params) {
  // The whole value must match one of the two forms; a value with extra bytes at the end is
  // refused.
  return std::ranges::equal(params, kEd25519Oid) || std::ranges::equal(params, kEd25519Name);
}

// The Ed25519 public key of public key object `object`: its curve checked,
// its point a DER OCTET STRING of 32 bytes (or the 32 bytes alone).
std::expected<update::PublicKey, TokenFailure> public_key_of(const Session& session,
                                                             CK_OBJECT_HANDLE object) {
  const auto type = ulong_attribute(session, object, CKA_KEY_TYPE);
  const auto params = attribute(session, object, CKA_EC_PARAMS);
  if (type != CKK_EC_EDWARDS || !params || !is_ed25519_params(*params)) {
    return std::unexpected(TokenFailure{TokenError::kNotEd25519, ""});
  }
  auto point = attribute(session, object, CKA_EC_POINT);
  std::span<const std::uint8_t> bytes;
  // The size is tested before the bytes are indexed. The wrapped form has 34 bytes, a tag, the
  // length 32 and the point; the bare form has 32, so the size alone keeps the two apart.
  if (point && point->size() == 34 && (*point)[0] == 0x04 && (*point)[1] == 32) {
    bytes = std::span(*point).subspan(2);
  } else if (point && point->size() == 32) {
    bytes = *point;
  } else {
    return std::unexpected(TokenFailure{TokenError::kNotEd25519, "its CKA_EC_POINT is not 32 bytes"});
  }
  update::PublicKey key{};
  // `bytes` looks into `point` and has 32 bytes in both accepted cases; the copy makes the key
  // independent of that buffer.
  std::copy(bytes.begin(), bytes.end(), key.begin());
  return key;
}

std::string key_name(const std::vector<std::uint8_t>& label, const std::vector<std::uint8_t>& id) {
  // The label "main" with the id bytes 01 and ab gives: token key "main" (id 01ab). The id is
  // included because labels may repeat or be empty.
  return "token key \"" + std::string(label.begin(), label.end()) + "\" (id " + hex(id) + ")";
}

// Owns everything a signature needs: the module, the logged-in session and the handle of the
// private key, which means something only to that module. The PIN is kept only for a key that
// wants a login for each signature.
class TokenSigner final : public Signer {
 public:
  TokenSigner(std::unique_ptr<Module> module, std::unique_ptr<Session> session,
              CK_OBJECT_HANDLE key, update::PublicKey public_key, std::string name,
              std::optional<platform::SecretString> context_pin, bool context_login)
      : module_(std::move(module)),
        session_(std::move(session)),
        key_(key),
        public_key_(public_key),
        name_(std::move(name)),
        context_pin_(std::move(context_pin)),
        context_login_(context_login) {}
  ~TokenSigner() override {
    if (context_pin_) platform::wipe(*context_pin_);
  }

  const update::PublicKey& public_key() const noexcept override { return public_key_; }

 private:
  std::expected<Signature, std::string> sign_unchecked(
      std::span<const std::uint8_t> message) override {
    auto size = ck_size(message.size());
    if (!size) return std::unexpected(name_ + ": the message is too long for the token");
    CK_MECHANISM mechanism{CKM_EDDSA, nullptr, 0};  // no parameters: pure Ed25519
    // Each message starts its own operation, since C_Sign ends the one begun here. An unsupported
    // mechanism gets the same text as the check in open_token_signer.
    if (CK_RV rv = session_->fn()->C_SignInit(session_->get(), &mechanism, key_); rv != CKR_OK) {
      if (rv == CKR_MECHANISM_INVALID) return std::unexpected(TokenFailure{TokenError::kMechanism, ""}.text());
      return std::unexpected(module_failed("C_SignInit", rv).text());
    }
    // The order matters: a context-specific login applies to the operation just begun, so it must
    // stand between C_SignInit and C_Sign and be repeated for every message. Without a stored PIN
    // the null pointer sends the user to the token's own PIN entry.
    if (context_login_) {
      auto logged_in = login(*session_, CKU_CONTEXT_SPECIFIC,
                             context_pin_ ? &*context_pin_ : nullptr);
      if (!logged_in) return std::unexpected(logged_in.error().text());
    }
    // The token signs in one part (there is no multi-part EdDSA), and never
    // from a null pointer, which some modules refuse even for no bytes.
    static std::uint8_t empty = 0;
    Signature signature{};
    // Goes in as the capacity of the buffer and comes back as the number of bytes written.
    CK_ULONG signature_size = static_cast<CK_ULONG>(signature.size());
    const CK_RV rv = session_->fn()->C_Sign(
        session_->get(), message.empty() ? &empty : const_cast<std::uint8_t*>(message.data()),
        *size, signature.data(), &signature_size);
    if (rv != CKR_OK) return std::unexpected(module_failed("C_Sign", rv).text());
    // A shorter result would leave zero bytes at the end of `signature`, so any other size is an
    // error.
    if (signature_size != signature.size()) {
      return std::unexpected(name_ + " made a signature of " + std::to_string(signature_size) +
                             " bytes, not an Ed25519 signature");
    }
    return signature;
  }
  std::string description() const override { return name_; }

  std::unique_ptr<Module> module_;
  std::unique_ptr<Session> session_;  // declared after module_: closed before it
  CK_OBJECT_HANDLE key_;
  update::PublicKey public_key_;
  std::string name_;
  std::optional<platform::SecretString> context_pin_;
  // Separate from context_pin_, because a token with its own PIN entry needs the login although no
  // PIN is stored.
  bool context_login_;
};

std::string module_path_of(const TokenKeyRequest& request) {
  // The explicit option wins over the URI. With neither, the empty path makes Module::load report
  // kNoModule.
  if (!request.module_path.empty()) return request.module_path;
  return request.uri.module_path.value_or("");
}

// The PIN sources of a request: the options, else the URI's pin-source.
PinSource pin_source_of(const TokenKeyRequest& request) {
  PinSource source = request.pin;
  if (!source.file && !source.env && request.uri.pin_file) source.file = request.uri.pin_file;
  return source;
}

}  // namespace

std::expected<std::unique_ptr<Signer>, TokenFailure> open_token_signer(
    const TokenKeyRequest& request) {
  auto module = Module::load(module_path_of(request));
  if (!module) return std::unexpected(module.error());
  auto token = one_token(**module, request.uri);
  if (!token) return std::unexpected(token.error());
  // Tested before the PIN is read, so an unsuitable token is refused without a prompt.
  if (!has_mechanism(**module, token->slot, CKM_EDDSA)) {
    return std::unexpected(TokenFailure{TokenError::kMechanism, ""});
  }
  auto session = open_session(**module, token->slot, false);
  if (!session) return std::unexpected(session.error());

  auto pin = pin_for(*token, pin_source_of(request));
  if (!pin) return std::unexpected(pin.error());
  // `pin` has two layers: the outer one was an error or a value, the inner one is a PIN or none.
  // The login has to precede the search below, because a token hides private objects from a
  // session that is not logged in.
  if (auto logged_in = login(**session, CKU_USER, *pin ? &**pin : nullptr); !logged_in) {
    if (*pin) platform::wipe(**pin);
    return std::unexpected(logged_in.error());
  }

  // The key type is left out of the search on purpose: a key of another kind is then found and
  // reported as not Ed25519, not as missing.
  auto keys = find_selected(**session, CKO_PRIVATE_KEY, std::nullopt, request.uri);
  if (!keys) return std::unexpected(keys.error());
  if (keys->size() != 1) {
    if (*pin) platform::wipe(**pin);
    return std::unexpected(TokenFailure{
        TokenError::kNoKey, std::to_string(keys->size()) + " private keys matched" +
                                (keys->size() > 1 ? "; name one with object= or id=" : "")});
  }
  const CK_OBJECT_HANDLE key = keys->front();
  const auto key_label = attribute(**session, key, CKA_LABEL).value_or(std::vector<std::uint8_t>{});
  const auto key_id = attribute(**session, key, CKA_ID).value_or(std::vector<std::uint8_t>{});
  const std::string name = key_name(key_label, key_id);
  if (ulong_attribute(**session, key, CKA_KEY_TYPE) != CKK_EC_EDWARDS) {
    return std::unexpected(TokenFailure{TokenError::kNotEd25519, name});
  }
  // A private key object need not show its curve. Only a curve that is present and different is
  // refused here; public_key_of requires one on the public key object.
  if (auto params = attribute(**session, key, CKA_EC_PARAMS); params && !is_ed25519_params(*params)) {
    return std::unexpected(TokenFailure{TokenError::kNotEd25519, name});
  }

  // The key the signatures are checked against: the public key object
  // that carries the private key's id.
  if (key_id.empty()) return std::unexpected(TokenFailure{TokenError::kNoPublicKey, name + " has no id"});
  CK_OBJECT_CLASS public_class = CKO_PUBLIC_KEY;
  // A copy that may be passed through CK_ATTRIBUTE's non-const pointer. Its size came from the
  // module as a CK_ULONG, so the cast below cannot shorten it.
  std::vector<std::uint8_t> public_id = key_id;
  CK_ATTRIBUTE public_wanted[] = {{CKA_CLASS, &public_class, sizeof public_class},
                                  {CKA_ID, public_id.data(), static_cast<CK_ULONG>(public_id.size())}};
  auto publics = find_objects(**session, public_wanted);
  if (!publics) return std::unexpected(publics.error());
  // Two public keys with the same id would leave open which one belongs to the private key.
  if (publics->size() != 1) {
    return std::unexpected(TokenFailure{TokenError::kNoPublicKey,
                                        name + ": " + std::to_string(publics->size()) + " matched"});
  }
  auto public_key = public_key_of(**session, publics->front());
  if (!public_key) {
    const std::string& detail = public_key.error().detail;
    // Adds the key's name to the detail, as in: token key "main" (id 01) its CKA_EC_POINT is not
    // 32 bytes.
    return std::unexpected(
        TokenFailure{public_key.error().error, detail.empty() ? name : name + " " + detail});
  }

  const bool context_login = bool_attribute(**session, key, CKA_ALWAYS_AUTHENTICATE);
  std::optional<platform::SecretString> context_pin;
  // The PIN outlives this function only when each signature needs it again; otherwise it is wiped
  // now that the login is done. With the token's own PIN entry the moved value is none and only
  // the flag is passed on.
  if (context_login) {
    context_pin = std::move(*pin);
  } else if (*pin) {
    platform::wipe(**pin);
  }
  // Moving the unique_ptr leaves the Module itself where it is, so the function list that the
  // session holds stays valid.
  return std::make_unique<TokenSigner>(*std::move(module), *std::move(session), key, *public_key,
                                       name, std::move(context_pin), context_login);
}

// Works without a PIN, as it reads only public key objects. Any number of tokens may match, and
// none gives an empty list, not an error; a module failure on one token ends the whole listing.
std::expected<std::vector<TokenKey>, TokenFailure> list_token_keys(const TokenKeyRequest& request) {
  auto module = Module::load(module_path_of(request));
  if (!module) return std::unexpected(module.error());
  auto tokens = matching_tokens(**module, request.uri);
  if (!tokens) return std::unexpected(tokens.error());
  std::vector<TokenKey> out;
  for (const SelectedToken& token : *tokens) {
    // One session per token, closed at the end of its round. The URI's object and id attributes
    // still narrow the search within each token.
    auto session = open_session(**module, token.slot, false);
    if (!session) return std::unexpected(session.error());
    auto objects = find_selected(**session, CKO_PUBLIC_KEY, CKK_EC_EDWARDS, request.uri);
    if (!objects) return std::unexpected(objects.error());
    for (CK_OBJECT_HANDLE object : *objects) {
      auto key = public_key_of(**session, object);
      if (!key) continue;  // Ed448 and other Edwards curves
      const auto label = attribute(**session, object, CKA_LABEL).value_or(std::vector<std::uint8_t>{});
      out.push_back({std::string(padded_field(token.info.label)),
                     std::string(label.begin(), label.end()),
                     attribute(**session, object, CKA_ID).value_or(std::vector<std::uint8_t>{}), *key});
    }
  }
  // Tokens return objects in no particular order; the list is stable.
  std::ranges::sort(out, [](const TokenKey& a, const TokenKey& b) {
    // Compares the token label first, then the id byte by byte, then the key label: on one token,
    // id 01ff comes before id 02.
    return std::tie(a.token, a.id, a.label) < std::tie(b.token, b.id, b.label);
  });
  return out;
}

std::expected<update::PublicKey, TokenFailure> generate_token_key(const TokenKeyRequest& request) {
  // Both names are required before the module is even loaded. An empty id is refused because
  // open_token_signer finds the public key through the id and could not use such a key.
  if (!request.uri.object || !request.uri.id || request.uri.id->empty()) {
    return std::unexpected(TokenFailure{TokenError::kNoKey, "a new key needs object= and id= in the URI"});
  }
  auto module = Module::load(module_path_of(request));
  if (!module) return std::unexpected(module.error());
  auto token = one_token(**module, request.uri);
  if (!token) return std::unexpected(token.error());
  // Signing is checked as well, so that no key is made on a token that could not sign with it.
  if (!has_mechanism(**module, token->slot, CKM_EC_EDWARDS_KEY_PAIR_GEN) ||
      !has_mechanism(**module, token->slot, CKM_EDDSA)) {
    return std::unexpected(TokenFailure{TokenError::kMechanism, ""});
  }
  // Module::load does not insist on this entry, since signing and listing work without it, so it
  // must be tested before the call.
  if ((*module)->fn->C_GenerateKeyPair == nullptr) {
    return std::unexpected(TokenFailure{TokenError::kMechanism, "the module cannot make key pairs"});
  }
  auto session = open_session(**module, token->slot, true);
  if (!session) return std::unexpected(session.error());
  {
    auto pin = pin_for(*token, pin_source_of(request));
    if (!pin) return std::unexpected(pin.error());
    auto logged_in = login(**session, CKU_USER, *pin ? &**pin : nullptr);
    // Wiped before the login result is looked at, so that a refused login does not leave the PIN
    // behind either.
    if (*pin) platform::wipe(**pin);
    if (!logged_in) return std::unexpected(logged_in.error());
  }
  std::string label = *request.uri.object;
  std::vector<std::uint8_t> id = *request.uri.id;
  auto label_size = ck_size(label.size());
  auto id_size = ck_size(id.size());
  if (!label_size || !id_size) {
    return std::unexpected(TokenFailure{TokenError::kNoKey, "the label or id is too long"});
  }
  // Neither a label nor an id may name two keys: a later selection by
  // either must find exactly this one.
  for (CK_ATTRIBUTE by : {CK_ATTRIBUTE{CKA_LABEL, label.data(), *label_size},
                          CK_ATTRIBUTE{CKA_ID, id.data(), *id_size}}) {
    // The template names no object class, so any kind of object with that label or id blocks the
    // new key. The search runs after the login, when private objects are visible too.
    auto existing = find_objects(**session, std::span(&by, 1));
    if (!existing) return std::unexpected(existing.error());
    if (!existing->empty()) return std::unexpected(TokenFailure{TokenError::kKeyExists, ""});
  }
  std::vector<std::uint8_t> params(std::begin(kEd25519Oid), std::end(kEd25519Oid));
  CK_BBOOL yes = CK_TRUE;
  CK_BBOOL no = CK_FALSE;
  CK_KEY_TYPE type = CKK_EC_EDWARDS;
  // CKA_TOKEN keeps the object on the token after the session closes. Label and id are the same in
  // both templates: the id is what later leads from the private key to its public one.
  CK_ATTRIBUTE public_template[] = {
      {CKA_KEY_TYPE, &type, sizeof type},
      {CKA_TOKEN, &yes, sizeof yes},
      {CKA_VERIFY, &yes, sizeof yes},
      {CKA_EC_PARAMS, params.data(), static_cast<CK_ULONG>(params.size())},
      {CKA_LABEL, label.data(), *label_size},
      {CKA_ID, id.data(), *id_size},
  };
  // Sensitive and not extractable together mean that the token neither shows the private key in
  // plain form nor exports it wrapped. CKA_PRIVATE makes a login necessary before the key can be
  // seen or used.
  CK_ATTRIBUTE private_template[] = {
      {CKA_KEY_TYPE, &type, sizeof type},
      {CKA_TOKEN, &yes, sizeof yes},
      {CKA_PRIVATE, &yes, sizeof yes},
      {CKA_SIGN, &yes, sizeof yes},
      {CKA_SENSITIVE, &yes, sizeof yes},
      {CKA_EXTRACTABLE, &no, sizeof no},
      {CKA_LABEL, label.data(), *label_size},
      {CKA_ID, id.data(), *id_size},
  };
  CK_MECHANISM mechanism{CKM_EC_EDWARDS_KEY_PAIR_GEN, nullptr, 0};
  CK_OBJECT_HANDLE public_object = CK_INVALID_HANDLE;
  CK_OBJECT_HANDLE private_object = CK_INVALID_HANDLE;
  if (CK_RV rv = (*session)->fn()->C_GenerateKeyPair(
          (*session)->get(), &mechanism, public_template, std::size(public_template),
          private_template, std::size(private_template), &public_object, &private_object);
      rv != CKR_OK) {
    return std::unexpected(module_failed("C_GenerateKeyPair", rv));
  }
  // Read back from the new object through the same checks that opening a signer applies, so the
  // caller gets the key in the form used for signing.
  return public_key_of(**session, public_object);
}

}  // namespace zenk::sign
