// The --key URI: what it selects, and every way it is refused.
#include "tools/zenk-sign/pkcs11_uri.h"

#include <gtest/gtest.h>

namespace zenk::sign {
namespace {

// The scheme is accepted in capitals. Attributes of the path are split by semicolons, those of the
// query after the question mark by ampersands. The id decodes to raw bytes, not text: %01%ff
// becomes the two bytes 0x01 and 0xff.
TEST(Pkcs11Uri, ParsesAndPercentDecodes) {
  auto uri = parse_pkcs11_uri(
      "PKCS11:token=Zenk%20Main;object=main;id=%01%ff;type=private;serial=42;model=m;"
      "manufacturer=x?module-path=/usr/lib/m.so&pin-source=file:///run/pin");
  ASSERT_TRUE(uri.has_value()) << uri.error();
  EXPECT_EQ(uri->token, "Zenk Main");
  EXPECT_EQ(uri->object, "main");
  EXPECT_EQ(uri->id, (std::vector<std::uint8_t>{0x01, 0xff}));
  EXPECT_EQ(uri->serial, "42");
  EXPECT_EQ(uri->model, "m");
  EXPECT_EQ(uri->manufacturer, "x");
  EXPECT_EQ(uri->module_path, "/usr/lib/m.so");
  EXPECT_EQ(uri->pin_file, "/run/pin");
  // A bare scheme that selects by nothing still parses.
  EXPECT_TRUE(parse_pkcs11_uri("pkcs11:").has_value());
  // The word pkcs11 inside a file path does not make that path a URI.
  EXPECT_FALSE(is_pkcs11_uri("keys/pkcs11.key"));
}

// Whole messages are compared, so rewording one in the parser means changing its row here.
TEST(Pkcs11Uri, RefusesStrictly) {
  const struct {
    const char* uri;
    const char* error;
  } cases[] = {
      {"pkcs11:label=main", "PKCS#11 URI: unknown attribute label"},
      {"pkcs11:object=a;object=b", "PKCS#11 URI: attribute object given twice"},
      {"pkcs11:object=main?module-path=/a&module-path=/b", "PKCS#11 URI: attribute module-path given twice"},
      {"pkcs11:object=main?pin-file=/p", "PKCS#11 URI: unknown query attribute pin-file"},
      {"pkcs11:object=main?pin-source=file:/p&pin-value=1", "PKCS#11 URI: pin-value is refused: a PIN never goes on the command line (use pin-source, --pin-file, --pin-env or the prompt)"},
      {"pkcs11:object=main?pin-source=|/bin/askpin", "PKCS#11 URI: pin-source must be a file: address"},
      {"pkcs11:object=main?pin-source=file:", "PKCS#11 URI: pin-source names no file"},
      {"pkcs11:type=public", "PKCS#11 URI: type must be private"},
      {"pkcs11:id=%0", "PKCS#11 URI: attribute id has a bad % escape"},
      {"pkcs11:id=%zz", "PKCS#11 URI: attribute id has a bad % escape"},
      {"pkcs11:object=main;", "PKCS#11 URI: \"\" is not an attribute=value pair"},
      {"pkcs11:object", "PKCS#11 URI: \"object\" is not an attribute=value pair"},
      {"pkcs11:=main", "PKCS#11 URI: \"=main\" is not an attribute=value pair"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    auto uri = parse_pkcs11_uri(c.uri);
    // ASSERT leaves the test at the first URI that parses, before error() is read from a result
    // that holds none.
    ASSERT_FALSE(uri.has_value());
    EXPECT_EQ(uri.error(), c.error);
  }
}

}  // namespace
}  // namespace zenk::sign
