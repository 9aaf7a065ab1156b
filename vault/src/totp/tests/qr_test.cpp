// The enrolment drawing read back: the SVG of an otpauth URI, rendered and
// decoded by real tools, gives the URI again. The encoder's own tests are in
// common/qr/tests.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "common/qr/qr_svg.h"
#include "vault/src/totp/otpauth_uri.h"

namespace zenk::totp {
namespace {

using namespace zenk::qr;

// --- Decoding with a real reader -----------------------------------------

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text;
  for (std::string line; std::getline(in, line);) text += line + "\n";
  return text;
}

// Renders the SVG with rsvg-convert and reads it back with zbarimg, both
// installed by scripts/setup. Returns nullopt when a step fails.
std::optional<std::string> decode_with_zbar(std::string_view svg, const std::string& name) {
  const std::string base = ::testing::TempDir() + "zenk_qr_" + name;
  {
    std::ofstream out(base + ".svg", std::ios::binary);
    out << svg;
  }
  const std::string render = "rsvg-convert -o '" + base + ".png' '" + base + ".svg'";
  const std::string read = "zbarimg --quiet --raw '" + base + ".png' > '" + base + ".txt'";
  if (std::system(render.c_str()) != 0 || std::system(read.c_str()) != 0) return std::nullopt;
  std::string text = slurp(base + ".txt");
  if (text.ends_with('\n')) text.pop_back();  // zbarimg ends each symbol with a line feed
  return text;
}

TEST(QrSvg, DecodesBackToTheUri) {
  ASSERT_EQ(std::system("rsvg-convert --version > /dev/null 2>&1"), 0) << "run scripts/setup";
  ASSERT_EQ(std::system("zbarimg --version > /dev/null 2>&1"), 0) << "run scripts/setup";
  std::array<std::uint8_t, 32> secret{};
  for (std::size_t i = 0; i < secret.size(); ++i) secret[i] = static_cast<std::uint8_t>(0xA5 ^ (i * 37));
  struct Case {
    const char* name;
    std::string account;
    TotpParams params;
  };
  const Case cases[] = {
      {"default_sha1", "", {TotpAlg::kSha1, 6, 30}},
      {"short_sha256", "bob", {TotpAlg::kSha256, 8, 30}},
      {"encoded_sha1", "J\xC3\xBCrgen M\xC3\xBCller <jm@example.org>", {TotpAlg::kSha1, 8, 30}},
      {"long_sha256", std::string(300, 'n') + "@example.org", {TotpAlg::kSha256, 6, 30}},
      {"long_digits_sha1", std::string(500, '7'), {TotpAlg::kSha1, 6, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const platform::SecretString uri = otpauth_uri(secret, c.account, c.params);
    const platform::SecretString svg = qr_svg(uri);
    ASSERT_FALSE(svg.empty());
    const std::optional<std::string> decoded = decode_with_zbar(svg, c.name);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, std::string_view(uri));
  }
}

}  // namespace
}  // namespace zenk::totp
