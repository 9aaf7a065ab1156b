// The download address check against a fixed set of allowed hosts.
#include "vault/src/update/download_url.h"

#include <array>
#include <string>

#include <gtest/gtest.h>

namespace zenk::update {
namespace {

constexpr std::array<std::string_view, 3> kHosts = {"code-host.example",
                                                    "assets.code-host.example",
                                                    "objects.code-host.example"};
const DownloadHosts kAllowed{"zenk-browser.example", kHosts};

struct Case {
  const char* url;
  bool without_test_key;
  bool with_test_key;
};

TEST(DownloadUrl, AllowedHostsAndRefusals) {
  const Case kCases[] = {
      // The domain, its subdomains and the exact hosts.
      {"https://zenk-browser.example/a.exe", true, true},
      {"https://zenk-browser.example", true, true},
      {"https://dl.zenk-browser.example/a.exe", true, true},
      {"https://a.b.zenk-browser.example?x=1", true, true},
      {"https://dl.zenk-browser.example#frag", true, true},
      {"https://code-host.example/owner/zenk/releases/a.exe", true, true},
      {"https://objects.code-host.example/a", true, true},
      // Host names compare in lower case.
      {"https://DL.Zenk-Browser.EXAMPLE/a.exe", true, true},
      {"https://Assets.Code-Host.Example/a", true, true},
      // Other hosts, look-alikes and a subdomain of an exact host.
      {"https://example/a.exe", false, false},
      {"https://evilzenk-browser.example/a.exe", false, false},
      {"https://zenk-browser.example.evil.example/a.exe", false, false},
      {"https://zenk-browser.example./a.exe", false, false},
      {"https://x.code-host.example/a", false, false},
      {"https://code-host.example.evil/a", false, false},
      // A port, user information, an empty host.
      {"https://dl.zenk-browser.example:443/a.exe", false, false},
      {"https://dl.zenk-browser.example:8443/a.exe", false, false},
      {"https://user@dl.zenk-browser.example/a.exe", false, false},
      {"https://user:pw@dl.zenk-browser.example/a.exe", false, false},
      {"https://evil.example@dl.zenk-browser.example/", false, false},
      {"https:///a.exe", false, false},
      {"https://", false, false},
      {"https://?x", false, false},
      // The scheme: exactly "https://" in lower case.
      {"http://dl.zenk-browser.example/a.exe", false, false},
      {"HTTPS://dl.zenk-browser.example/a.exe", false, false},
      {"https:dl.zenk-browser.example/a.exe", false, false},
      {" https://dl.zenk-browser.example/a.exe", false, false},
      {"ftp://dl.zenk-browser.example/a.exe", false, false},
      {"", false, false},
      // Texts whose host part passes, but that a browser reads as another
      // host: "\" ends the host of an https URL.
      {"https://evil.example\\.zenk-browser.example/a.exe", false, false},
      {"https://evil.example\\@dl.zenk-browser.example/", false, false},
      // ... or that are no URL at all.
      {"https://dl%2Fx.zenk-browser.example/a.exe", false, false},
      {"https://dl zenk.zenk-browser.example/a.exe", false, false},
      // A host name that the browser maps to its ASCII form stays below the
      // domain.
      {"https://dl\xC3\xA9.zenk-browser.example/a.exe", true, true},
      {"https://dl\xEF\xBC\x8Ezenk-browser.example/a.exe", false, false},
      // Loopback http only with a test key, with a port.
      {"http://127.0.0.1:8080/a.exe", false, true},
      {"http://localhost:8080/a.exe", false, true},
      {"http://127.0.0.1/a.exe", false, false},
      {"http://localhost/a.exe", false, false},
      {"http://127.0.0.2:8080/a.exe", false, false},
      {"https://127.0.0.1:8080/a.exe", false, false},
      {"http://LOCALHOST:8080/a.exe", false, false},
      {"http://localhost.evil.example:8080/a.exe", false, false},
      // Begins like a loopback URL but names another host.
      {"http://localhost:@evil.example/a.exe", false, false},
      {"http://127.0.0.1:8080@evil.example/a.exe", false, false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(download_url_allowed(c.url, kAllowed, false), c.without_test_key) << c.url;
    EXPECT_EQ(download_url_allowed(c.url, kAllowed, true), c.with_test_key) << c.url;
  }
}

TEST(DownloadUrl, EmptyDomainAllowsOnlyTheExactHosts) {
  const DownloadHosts hosts{"", kHosts};
  EXPECT_FALSE(download_url_allowed("https://x./a", hosts, false));
  EXPECT_FALSE(download_url_allowed("https://zenk-browser.example/a", hosts, false));
  EXPECT_TRUE(download_url_allowed("https://code-host.example/a", hosts, false));
}

}  // namespace
}  // namespace zenk::update
