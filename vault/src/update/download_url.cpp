/*
 * Decides whether an installer address may be used by testing it twice, first as raw text and then
 * as the URL parser reads it. The host from each reading goes through the same host_allowed rule,
 * and both must pass. Plain http to the local machine is a separate path, tried only after the
 * https test fails and only with a test key.
 */
#include "vault/src/update/download_url.h"

#include <algorithm>
#include <array>
#include <string>

#include "common/codec/ascii_case.h"
#include "common/url/url.h"

namespace zenk::update {
namespace {

constexpr std::string_view kHttps = "https://";
constexpr std::array<std::string_view, 2> kLoopbackPrefixes = {"http://127.0.0.1:",
                                                               "http://localhost:"};

bool host_allowed(std::string_view host, const DownloadHosts& hosts) {
  if (std::find(hosts.hosts.begin(), hosts.hosts.end(), host) != hosts.hosts.end()) return true;
  if (hosts.domain.empty()) return false;
  if (host == hosts.domain) return true;
  // The byte before the domain must be a dot. For domain a.example, x.a.example has it at index 11
  // - 9 - 1 = 1, while xa.example has an x at index 0 and is refused.
  return host.size() > hosts.domain.size() && host.ends_with(hosts.domain) &&
         host[host.size() - hosts.domain.size() - 1] == '.';
}

bool https_allowed(std::string_view url, const DownloadHosts& hosts) {
  if (!url.starts_with(kHttps)) return false;
  const std::string_view rest = url.substr(kHttps.size());
  // Lower-casing comes first because host_allowed compares byte for byte with lower-case names.
  const std::string host = codec::ascii_lower(rest.substr(0, rest.find_first_of("/?#")));
  if (host.empty() || host.find_first_of("@:") != std::string::npos) return false;
  if (!host_allowed(host, hosts)) return false;

  // The host that the browser will contact must be allowed as well.
  auto parsed = url::parse(url);
  return parsed && parsed->scheme() == "https" && parsed->username().empty() &&
         parsed->password().empty() && parsed->port().empty() &&
         host_allowed(parsed->hostname(), hosts);
}

bool loopback_allowed(std::string_view url) {
  if (std::none_of(kLoopbackPrefixes.begin(), kLoopbackPrefixes.end(),
                   [&](std::string_view prefix) { return url.starts_with(prefix); })) {
    return false;
  }
  // "http://localhost:@example.com/" begins like a loopback URL but names
  // example.com.
  auto parsed = url::parse(url);
  // In that example the parser takes localhost as the user name, so the user name test already
  // refuses it.
  if (!parsed || parsed->scheme() != "http" || !parsed->username().empty() ||
      !parsed->password().empty()) {
    return false;
  }
  const std::string host = parsed->hostname();
  return host == "127.0.0.1" || host == "localhost";
}

}  // namespace

bool download_url_allowed(std::string_view url, const DownloadHosts& hosts, bool test_key) {
  if (https_allowed(url, hosts)) return true;
  return test_key && loopback_allowed(url);
}

}  // namespace zenk::update
