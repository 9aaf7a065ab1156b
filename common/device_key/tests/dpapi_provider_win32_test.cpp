// What only the Windows DpapiProvider has: the Data Protection API's blob
// description and the system's error texts.
//
// What only a real Windows machine can show: that a blob does not open for
// another Windows account or on another PC. Under Wine, DPAPI is not bound
// to the prefix's user or machine (a blob opens in any prefix), and no test
// here can log on as another account.
#include <windows.h>
#include <dpapi.h>

#include <string>

#include "common/device_key/tests/dpapi_provider_fixture.h"

namespace zenk::platform {
namespace {

// The blob carries the description "Zenk Secure Vault", as DPAPI shows it.
TEST_F(DpapiProviderTest, BlobCarriesTheDescription) {
  const auto blob = wrapped(key_bytes(1));
  DATA_BLOB in{static_cast<DWORD>(blob.size()), const_cast<BYTE*>(blob.data())};
  DATA_BLOB extra{static_cast<DWORD>(kEntropy.size()), const_cast<BYTE*>(kEntropy.data())};
  DATA_BLOB out{};
  wchar_t* description = nullptr;
  ASSERT_TRUE(::CryptUnprotectData(&in, &description, &extra, nullptr, nullptr,
                                   CRYPTPROTECT_UI_FORBIDDEN, &out));
  ASSERT_NE(description, nullptr);
  EXPECT_EQ(std::wstring(description), L"Zenk Secure Vault");
  ::LocalFree(description);
  ::SecureZeroMemory(out.pbData, out.cbData);
  ::LocalFree(out.pbData);
}

// The wrap failure's message: the system's text (FormatMessageW, trailing
// white space removed) and the code.
TEST(DeviceWrapMessage, CarriesTheSystemText) {
  const std::string message = device_wrap_failed_message(ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(message.starts_with("CryptProtectData failed (")) << message;
  EXPECT_TRUE(message.ends_with(" (os error 87))")) << message;
  EXPECT_EQ(message.find('\n'), std::string::npos);
  EXPECT_EQ(message.find('\r'), std::string::npos);
}

}  // namespace
}  // namespace zenk::platform
