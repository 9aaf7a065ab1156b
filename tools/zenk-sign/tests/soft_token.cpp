/*
 * Prepares a SoftHSM token and fills it with Ed25519 keys for the tests by two routes: a key pair
 * made by pkcs11-tool, or a given seed imported by PKCS#11 calls inside the test process. The
 * constructor must run first, as it sets the environment variable through which the tools and the
 * module find the token folder. Both routes then pick the token by its label and log in with the
 * same PIN.
 */
#include "tools/zenk-sign/tests/soft_token.h"

#include <p11-kit/pkcs11.h>
#include <stdlib.h>

#include <fstream>
#include <vector>

#include "common/platform/shared_library.h"
#include "testing/core/captured_run.h"

namespace zenk::sign::testing {
namespace {

constexpr std::uint8_t kEd25519Oid[] = {0x06, 0x03, 0x2b, 0x65, 0x70};

// True only when the program could be run and exited with 0; the empty result is tested before the
// exit code is read.
bool run_tool(const std::string& program, const std::vector<std::string>& args) {
  auto run = zenk::testing::run_captured(program, args, "");
  return run && run->exit_code == 0;
}

}  // namespace

SoftToken::SoftToken(const std::filesystem::path& dir) {
  const std::filesystem::path tokens = dir / "tokens";
  std::filesystem::create_directories(tokens);
  const std::string conf = (dir / "softhsm2.conf").string();
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // softhsm2-util reads it.
  std::ofstream(conf) << "directories.tokendir = " << tokens.string()
                      << "\nobjectstore.backend = file\nlog.level = ERROR\n";
  ::setenv("SOFTHSM2_CONF", conf.c_str(), 1);
  run_tool("/usr/bin/softhsm2-util", {"--init-token", "--free", "--label", kTokenLabel, "--pin",
                                      kPin, "--so-pin", "5678"});
}

bool SoftToken::generate_with_opensc(const std::string& label, std::uint8_t id) const {
  // Two hex digits and the closing null: id 10 becomes "0a".
  char id_hex[3];
  std::snprintf(id_hex, sizeof id_hex, "%02x", id);
  return run_tool("/usr/bin/pkcs11-tool",
                  {"--module", module(), "--token-label", kTokenLabel, "--login", "--pin", kPin,
                   "--keypairgen", "--key-type", "EC:edwards25519", "--label", label, "--id", id_hex});
}

bool SoftToken::import_key(const std::string& label, std::uint8_t id,
                           std::span<const std::uint8_t> seed, const update::PublicKey& public_key,
                           bool always_authenticate) const {
  auto library = platform::SharedLibrary::open(module());
  if (!library) return false;
  auto get_list = reinterpret_cast<CK_C_GetFunctionList>(library->symbol("C_GetFunctionList"));
  CK_FUNCTION_LIST* fn = nullptr;
  // The order matters: the symbol is tested before it is called, and the table is used only once
  // it has been filled.
  if (get_list == nullptr || get_list(&fn) != CKR_OK || fn->C_Initialize(nullptr) != CKR_OK) {
    return false;
  }
  bool done = false;
  CK_SLOT_ID slots[8];
  // Goes in as the room in the array and comes back as the number of slots. With more than eight
  // the call fails, the loop is skipped and the result is false.
  CK_ULONG count = 8;
  if (fn->C_GetSlotList(CK_TRUE, slots, &count) == CKR_OK) {
    for (CK_ULONG i = 0; i < count && !done; ++i) {
      CK_TOKEN_INFO info{};
      // The label field is 32 bytes padded with blanks and has no closing null, hence the explicit
      // length and the comparison of the start only.
      if (fn->C_GetTokenInfo(slots[i], &info) != CKR_OK ||
          std::string(reinterpret_cast<const char*>(info.label), 32).rfind(kTokenLabel, 0) != 0) {
        continue;
      }
      CK_SESSION_HANDLE session = 0;
      // Creating token objects needs a read/write session.
      if (fn->C_OpenSession(slots[i], CKF_SERIAL_SESSION | CKF_RW_SESSION, nullptr, nullptr,
                            &session) != CKR_OK) {
        break;
      }
      std::string pin = kPin;
      fn->C_Login(session, CKU_USER, reinterpret_cast<CK_UTF8CHAR_PTR>(pin.data()),
                  static_cast<CK_ULONG>(pin.size()));
      CK_OBJECT_CLASS private_class = CKO_PRIVATE_KEY;
      CK_OBJECT_CLASS public_class = CKO_PUBLIC_KEY;
      CK_KEY_TYPE type = CKK_EC_EDWARDS;
      CK_BBOOL yes = CK_TRUE;
      CK_BBOOL always = always_authenticate ? CK_TRUE : CK_FALSE;
      // Attributes take non-const pointers, so the constant inputs are copied into locals that
      // live until both objects are created.
      std::vector<std::uint8_t> params(std::begin(kEd25519Oid), std::end(kEd25519Oid));
      std::vector<std::uint8_t> value(seed.begin(), seed.end());
      // The point is wrapped as a DER OCTET STRING: tag 0x04, length 0x20 for the 32 key bytes, 34
      // bytes in all.
      std::vector<std::uint8_t> point = {0x04, 0x20};
      point.insert(point.end(), public_key.begin(), public_key.end());
      std::string name = label;
      CK_BYTE key_id = id;
      CK_ATTRIBUTE private_key[] = {
          {CKA_CLASS, &private_class, sizeof private_class},
          {CKA_KEY_TYPE, &type, sizeof type},
          {CKA_TOKEN, &yes, sizeof yes},
          {CKA_PRIVATE, &yes, sizeof yes},
          {CKA_SENSITIVE, &yes, sizeof yes},
          {CKA_SIGN, &yes, sizeof yes},
          {CKA_ALWAYS_AUTHENTICATE, &always, sizeof always},
          {CKA_EC_PARAMS, params.data(), static_cast<CK_ULONG>(params.size())},
          {CKA_VALUE, value.data(), static_cast<CK_ULONG>(value.size())},
          {CKA_LABEL, name.data(), static_cast<CK_ULONG>(name.size())},
          {CKA_ID, &key_id, 1},
      };
      // Shares label, id and curve with the private key, so a search by either finds both halves.
      CK_ATTRIBUTE public_object[] = {
          {CKA_CLASS, &public_class, sizeof public_class},
          {CKA_KEY_TYPE, &type, sizeof type},
          {CKA_TOKEN, &yes, sizeof yes},
          {CKA_VERIFY, &yes, sizeof yes},
          {CKA_EC_PARAMS, params.data(), static_cast<CK_ULONG>(params.size())},
          {CKA_EC_POINT, point.data(), static_cast<CK_ULONG>(point.size())},
          {CKA_LABEL, name.data(), static_cast<CK_ULONG>(name.size())},
          {CKA_ID, &key_id, 1},
      };
      CK_OBJECT_HANDLE handle = 0;
      // The public object is tried only after the private one was accepted; true needs both.
      done = fn->C_CreateObject(session, private_key, std::size(private_key), &handle) == CKR_OK &&
             fn->C_CreateObject(session, public_object, std::size(public_object), &handle) == CKR_OK;
      fn->C_CloseSession(session);
      break;
    }
  }
  // Pairs with C_Initialize: both breaks above lead here, so the module is finalised on failure
  // too.
  fn->C_Finalize(nullptr);
  return done;
}

}  // namespace zenk::sign::testing
