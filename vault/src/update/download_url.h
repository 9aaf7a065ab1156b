// The check of an announced installer's download address against the hosts
// the product allows.
#ifndef ZENK_VAULT_SRC_UPDATE_DOWNLOAD_URL_H_
#define ZENK_VAULT_SRC_UPDATE_DOWNLOAD_URL_H_

#include <span>
#include <string_view>

namespace zenk::update {

// DownloadHosts are the allowed download hosts: `domain` and every subdomain
// of it, and the exact names in `hosts`. All lower-case ASCII; an empty
// domain allows nothing.
struct DownloadHosts {
  std::string_view domain;
  std::span<const std::string_view> hosts;
};

// download_hosts returns the build's settings (ZENK_DOWNLOAD_DOMAIN and
// ZENK_DOWNLOAD_HOSTS), compiled into the one hosts library that each
// program links (zenk_download_hosts for the product,
// zenk_download_hosts_testing for tests; see this folder's CMakeLists.txt).
DownloadHosts download_hosts() noexcept;

// download_url_allowed is true when `url`:
//   1. begins with "https://" (byte for byte, lower case);
//   2. has a non-empty host part: the text after it up to the first "/",
//      "?" or "#", or to the end;
//   3. whose ASCII lower-case form holds neither "@" nor ":" (no user
//      information, no port);
//   4. and equals `hosts.domain`, one of `hosts.hosts`, or ends with "."
//      followed by `hosts.domain`.
// Because the browser fetches the address with a WHATWG URL parser, which
// reads "\" as "/" and decodes and maps host names, the parsed URL must
// agree: scheme https, no user name, password or port, and a host that
// passes step 4 as well. ("https://evil.example\.zenk-browser.example/"
// passes the text steps but names evil.example.)
// When the URL fails and `test_key` is true (the key ring holds a test
// key), it passes when it begins with "http://127.0.0.1:" or
// "http://localhost:" and the parsed URL is http on that host, without user
// name or password.
bool download_url_allowed(std::string_view url, const DownloadHosts& hosts, bool test_key);

}  // namespace zenk::update

#endif  // ZENK_VAULT_SRC_UPDATE_DOWNLOAD_URL_H_
