// A PKCS#11 module for the tests where no packaged token exists (Windows):
// one token "zenk-test" with user PIN "1234" and two Ed25519 key pairs of
// fixed seeds, "main" (id 01) and "second" (id 02), signing with
// libsodium. It offers only the calls zenk-sign makes and the mechanism
// information, one session at a time, and writes the curve as the printable
// string that some tools use.
//
// ZENK_TEST_MODULE_FAULT, read by C_Initialize, makes it a token that fails
// as real ones do and SoftHSM cannot be made to (unset or empty: none; any
// other value makes C_Initialize fail, so a misspelt fault never passes for
// a working token):
//   pin-locked         C_Login returns CKR_PIN_LOCKED
//   pin-locked-flag    that, and the token information has CKF_USER_PIN_LOCKED
//   no-eddsa           no CKM_EDDSA: not listed, no mechanism information,
//                      C_SignInit returns CKR_MECHANISM_INVALID
//   eddsa-refused      CKM_EDDSA listed, C_SignInit returns CKR_MECHANISM_INVALID
//   ed448-oid          both objects' CKA_EC_PARAMS are Ed448's OID 1.3.101.113
//   ed448-name         both are the printable string "edwards448"
//   ed448-public-only  the private keys have no CKA_EC_PARAMS, the public
//                      keys Ed448's OID
//   protected-path     CKF_PROTECTED_AUTHENTICATION_PATH; C_Login with a PIN
//                      says so on standard error and returns CKR_ARGUMENTS_BAD
//   flipped-signature  C_Sign flips a bit of the signature
//   other-key          C_Sign signs with the other key pair's private key
#include <p11-kit/pkcs11.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#if defined(_WIN32)
// The header declares it dllexport, as the build defines CRYPTOKI_EXPORTS.
#define ZENK_MODULE_EXPORT extern "C"
#else
#define ZENK_MODULE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

constexpr char kPin[] = "1234";
constexpr CK_SLOT_ID kSlot = 7;
constexpr CK_SESSION_HANDLE kSession = 11;
constexpr unsigned char kCurveName[] = {0x13, 0x0c, 'e', 'd', 'w', 'a', 'r', 'd',
                                        's',  '2',  '5', '5', '1', '9'};
constexpr unsigned char kEd448CurveOid[] = {0x06, 0x03, 0x2b, 0x65, 0x71};
constexpr unsigned char kEd448CurveName[] = {0x13, 0x0a, 'e', 'd', 'w', 'a',
                                             'r',  'd',  's', '4', '4', '8'};

enum class Fault {
  kNone,
  kPinLocked,
  kPinLockedFlag,
  kNoEddsa,
  kEddsaRefused,
  kEd448Oid,
  kEd448Name,
  kEd448PublicOnly,
  kProtectedPath,
  kFlippedSignature,
  kOtherKey,
  kUnknown,
};

Fault fault_named(std::string_view name) {
  const struct {
    std::string_view name;
    Fault fault;
  } kFaults[] = {
      {"", Fault::kNone},
      {"pin-locked", Fault::kPinLocked},
      {"pin-locked-flag", Fault::kPinLockedFlag},
      {"no-eddsa", Fault::kNoEddsa},
      {"eddsa-refused", Fault::kEddsaRefused},
      {"ed448-oid", Fault::kEd448Oid},
      {"ed448-name", Fault::kEd448Name},
      {"ed448-public-only", Fault::kEd448PublicOnly},
      {"protected-path", Fault::kProtectedPath},
      {"flipped-signature", Fault::kFlippedSignature},
      {"other-key", Fault::kOtherKey},
  };
  for (const auto& known : kFaults) {
    if (known.name == name) return known.fault;
  }
  return Fault::kUnknown;
}

struct Attribute {
  CK_ATTRIBUTE_TYPE type;
  std::vector<unsigned char> value;
};

struct Object {
  bool is_private;
  std::vector<Attribute> attributes;
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret{};
};

template <typename T>
std::vector<unsigned char> bytes_of(const T& value) {
  std::vector<unsigned char> out(sizeof value);
  std::memcpy(out.data(), &value, sizeof value);
  return out;
}

struct State {
  Fault fault = Fault::kNone;
  bool initialised = false;
  bool session_open = false;
  bool logged_in = false;
  std::vector<Object> objects;  // handle = index + 1
  std::vector<CK_OBJECT_HANDLE> found;
  CK_OBJECT_HANDLE signing_key = 0;
};
State state;

void add_pair(const char* label, unsigned char id, unsigned char seed_byte) {
  std::array<unsigned char, crypto_sign_SEEDBYTES> seed;
  seed.fill(seed_byte);
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pub{};
  Object secret{true, {}, {}};
  crypto_sign_seed_keypair(pub.data(), secret.secret.data(), seed.data());
  const std::vector<unsigned char> name(label, label + std::strlen(label));
  std::vector<unsigned char> curve(std::begin(kCurveName), std::end(kCurveName));
  if (state.fault == Fault::kEd448Oid || state.fault == Fault::kEd448PublicOnly) {
    curve.assign(std::begin(kEd448CurveOid), std::end(kEd448CurveOid));
  } else if (state.fault == Fault::kEd448Name) {
    curve.assign(std::begin(kEd448CurveName), std::end(kEd448CurveName));
  }
  std::vector<unsigned char> point(2 + pub.size());  // a DER OCTET STRING
  point[0] = 0x04;
  point[1] = static_cast<unsigned char>(pub.size());
  std::memcpy(point.data() + 2, pub.data(), pub.size());
  for (bool is_private : {true, false}) {
    Object object = is_private ? secret : Object{false, {}, {}};
    const CK_OBJECT_CLASS object_class = is_private ? CKO_PRIVATE_KEY : CKO_PUBLIC_KEY;
    object.attributes = {{CKA_CLASS, bytes_of(object_class)},
                         {CKA_KEY_TYPE, bytes_of(CK_KEY_TYPE{CKK_EC_EDWARDS})},
                         {CKA_LABEL, name},
                         {CKA_ID, {id}}};
    if (!is_private || state.fault != Fault::kEd448PublicOnly) {
      object.attributes.push_back({CKA_EC_PARAMS, curve});
    }
    if (!is_private) object.attributes.push_back({CKA_EC_POINT, point});
    state.objects.push_back(object);
  }
}

const Attribute* find_attribute(const Object& object, CK_ATTRIBUTE_TYPE type) {
  for (const Attribute& a : object.attributes) {
    if (a.type == type) return &a;
  }
  return nullptr;
}

CK_RV initialize(void*) {
  if (state.initialised) return CKR_CRYPTOKI_ALREADY_INITIALIZED;
  if (sodium_init() < 0) return CKR_GENERAL_ERROR;
  const char* fault = std::getenv("ZENK_TEST_MODULE_FAULT");
  state = State{};
  state.fault = fault_named(fault == nullptr ? "" : fault);
  if (state.fault == Fault::kUnknown) {
    std::fprintf(stderr, "test module: no fault is named ZENK_TEST_MODULE_FAULT=%s\n", fault);
    return CKR_ARGUMENTS_BAD;
  }
  state.initialised = true;
  add_pair("main", 1, 0x11);
  add_pair("second", 2, 0x22);
  return CKR_OK;
}

CK_RV finalize(void*) {
  state = State{};
  return CKR_OK;
}

CK_RV get_slot_list(CK_BBOOL, CK_SLOT_ID* slots, CK_ULONG* count) {
  if (slots != nullptr) {
    if (*count < 1) return CKR_BUFFER_TOO_SMALL;
    slots[0] = kSlot;
  }
  *count = 1;
  return CKR_OK;
}

CK_RV get_token_info(CK_SLOT_ID slot, CK_TOKEN_INFO* info) {
  if (slot != kSlot) return CKR_SLOT_ID_INVALID;
  std::memset(info, ' ', sizeof *info);
  std::memcpy(info->label, "zenk-test", 9);
  info->flags = CKF_TOKEN_INITIALIZED | CKF_LOGIN_REQUIRED | CKF_USER_PIN_INITIALIZED;
  if (state.fault == Fault::kPinLockedFlag) info->flags |= CKF_USER_PIN_LOCKED;
  if (state.fault == Fault::kProtectedPath) info->flags |= CKF_PROTECTED_AUTHENTICATION_PATH;
  return CKR_OK;
}

// Without CKM_EDDSA the token offers ECDSA alone, as many do.
CK_MECHANISM_TYPE offered_mechanism() {
  return state.fault == Fault::kNoEddsa ? CKM_ECDSA : CKM_EDDSA;
}

CK_RV get_mechanism_list(CK_SLOT_ID slot, CK_MECHANISM_TYPE* list, CK_ULONG* count) {
  if (slot != kSlot) return CKR_SLOT_ID_INVALID;
  if (list != nullptr) {
    if (*count < 1) return CKR_BUFFER_TOO_SMALL;
    list[0] = offered_mechanism();
  }
  *count = 1;
  return CKR_OK;
}

CK_RV get_mechanism_info(CK_SLOT_ID slot, CK_MECHANISM_TYPE type, CK_MECHANISM_INFO* info) {
  if (slot != kSlot) return CKR_SLOT_ID_INVALID;
  if (type != offered_mechanism()) return CKR_MECHANISM_INVALID;
  *info = CK_MECHANISM_INFO{255, 255, CKF_SIGN};
  return CKR_OK;
}

CK_RV open_session(CK_SLOT_ID slot, CK_FLAGS, void*, CK_NOTIFY, CK_SESSION_HANDLE* session) {
  if (slot != kSlot) return CKR_SLOT_ID_INVALID;
  if (state.session_open) return CKR_SESSION_COUNT;
  state.session_open = true;
  *session = kSession;
  return CKR_OK;
}

CK_RV close_session(CK_SESSION_HANDLE) {
  state.session_open = false;
  state.logged_in = false;
  return CKR_OK;
}

CK_RV login(CK_SESSION_HANDLE, CK_USER_TYPE user, CK_UTF8CHAR* pin, CK_ULONG pin_len) {
  if (user != CKU_USER) return CKR_USER_TYPE_INVALID;
  if (state.fault == Fault::kPinLocked || state.fault == Fault::kPinLockedFlag) {
    return CKR_PIN_LOCKED;
  }
  if (state.fault == Fault::kProtectedPath) {
    // The PIN is typed on the token's own keypad; a caller that passes one
    // has read it from somewhere, which it must never do here.
    if (pin != nullptr || pin_len != 0) {
      std::fprintf(stderr, "test module: C_Login got a PIN on a protected authentication path\n");
      return CKR_ARGUMENTS_BAD;
    }
    state.logged_in = true;
    return CKR_OK;
  }
  if (pin == nullptr || pin_len != std::strlen(kPin) || std::memcmp(pin, kPin, pin_len) != 0) {
    return CKR_PIN_INCORRECT;
  }
  state.logged_in = true;
  return CKR_OK;
}

CK_RV find_objects_init(CK_SESSION_HANDLE, CK_ATTRIBUTE* wanted, CK_ULONG count) {
  state.found.clear();
  for (std::size_t i = 0; i < state.objects.size(); ++i) {
    const Object& object = state.objects[i];
    if (object.is_private && !state.logged_in) continue;
    bool all = true;
    for (CK_ULONG w = 0; w < count && all; ++w) {
      const Attribute* have = find_attribute(object, wanted[w].type);
      all = have != nullptr && have->value.size() == wanted[w].ulValueLen &&
            std::memcmp(have->value.data(), wanted[w].pValue, have->value.size()) == 0;
    }
    if (all) state.found.push_back(static_cast<CK_OBJECT_HANDLE>(i + 1));
  }
  return CKR_OK;
}

CK_RV find_objects(CK_SESSION_HANDLE, CK_OBJECT_HANDLE* out, CK_ULONG max, CK_ULONG* count) {
  *count = 0;
  while (*count < max && !state.found.empty()) {
    out[(*count)++] = state.found.front();
    state.found.erase(state.found.begin());
  }
  return CKR_OK;
}

CK_RV find_objects_final(CK_SESSION_HANDLE) { return CKR_OK; }

CK_RV get_attribute_value(CK_SESSION_HANDLE, CK_OBJECT_HANDLE handle, CK_ATTRIBUTE* attributes,
                          CK_ULONG count) {
  if (handle == 0 || handle > state.objects.size()) return CKR_OBJECT_HANDLE_INVALID;
  CK_RV rv = CKR_OK;
  for (CK_ULONG i = 0; i < count; ++i) {
    const Attribute* have = find_attribute(state.objects[handle - 1], attributes[i].type);
    if (have == nullptr) {
      attributes[i].ulValueLen = CK_UNAVAILABLE_INFORMATION;
      rv = CKR_ATTRIBUTE_TYPE_INVALID;
    } else if (attributes[i].pValue == nullptr) {
      attributes[i].ulValueLen = static_cast<CK_ULONG>(have->value.size());
    } else if (attributes[i].ulValueLen < have->value.size()) {
      attributes[i].ulValueLen = CK_UNAVAILABLE_INFORMATION;
      rv = CKR_BUFFER_TOO_SMALL;
    } else {
      std::memcpy(attributes[i].pValue, have->value.data(), have->value.size());
      attributes[i].ulValueLen = static_cast<CK_ULONG>(have->value.size());
    }
  }
  return rv;
}

CK_RV sign_init(CK_SESSION_HANDLE, CK_MECHANISM* mechanism, CK_OBJECT_HANDLE key) {
  if (mechanism->mechanism != CKM_EDDSA || mechanism->pParameter != nullptr ||
      state.fault == Fault::kNoEddsa || state.fault == Fault::kEddsaRefused) {
    return CKR_MECHANISM_INVALID;
  }
  if (key == 0 || key > state.objects.size() || !state.objects[key - 1].is_private) {
    return CKR_KEY_HANDLE_INVALID;
  }
  state.signing_key = key;
  return CKR_OK;
}

CK_RV sign(CK_SESSION_HANDLE, CK_BYTE* data, CK_ULONG data_len, CK_BYTE* signature,
           CK_ULONG* signature_len) {
  if (state.signing_key == 0) return CKR_OPERATION_NOT_INITIALIZED;
  if (data == nullptr) return CKR_ARGUMENTS_BAD;
  if (signature == nullptr) {
    *signature_len = crypto_sign_BYTES;
    return CKR_OK;
  }
  if (*signature_len < crypto_sign_BYTES) return CKR_BUFFER_TOO_SMALL;
  CK_OBJECT_HANDLE key = state.signing_key;
  // Each pair is its private object, then its public one: handles 1 and 3.
  if (state.fault == Fault::kOtherKey) key = key == 1 ? 3 : 1;
  crypto_sign_detached(signature, nullptr, data, data_len, state.objects[key - 1].secret.data());
  if (state.fault == Fault::kFlippedSignature) signature[17] ^= 0x04;
  *signature_len = crypto_sign_BYTES;
  state.signing_key = 0;
  return CKR_OK;
}

CK_FUNCTION_LIST functions = [] {
  CK_FUNCTION_LIST list{};
  list.version = {2, 40};
  list.C_Initialize = initialize;
  list.C_Finalize = finalize;
  list.C_GetSlotList = get_slot_list;
  list.C_GetTokenInfo = get_token_info;
  list.C_GetMechanismList = get_mechanism_list;
  list.C_GetMechanismInfo = get_mechanism_info;
  list.C_OpenSession = open_session;
  list.C_CloseSession = close_session;
  list.C_Login = login;
  list.C_FindObjectsInit = find_objects_init;
  list.C_FindObjects = find_objects;
  list.C_FindObjectsFinal = find_objects_final;
  list.C_GetAttributeValue = get_attribute_value;
  list.C_SignInit = sign_init;
  list.C_Sign = sign;
  return list;
}();

}  // namespace

ZENK_MODULE_EXPORT CK_RV C_GetFunctionList(CK_FUNCTION_LIST** list) {
  if (list == nullptr) return CKR_ARGUMENTS_BAD;
  *list = &functions;
  return CKR_OK;
}
