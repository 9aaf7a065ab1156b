// Release announcements behind their signature. The input is the payload,
// which the harness signs as "main" with the test main key (the envelope
// check itself is the envelope target's), so every byte reaches the reading
// of the announcement in apply_release and the download address check. The
// input is also checked as a download address on its own, against the URL
// parser's reading of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "common/json/writer.h"
#include "common/url/url.h"
#include "fuzz/check.h"
#include "fuzz/fixtures.h"
#include "testing/core/test_keys.h"
#include "tools/zenk-sign/envelope_writer.h"
#include "tools/zenk-sign/key_file.h"
#include "vault/src/update/download_url.h"
#include "vault/src/update/release.h"
#include "vault/src/update/update_state.h"

namespace {

constexpr std::string_view kRunning = "1.1.18";


bool allowed_host(std::string_view host, const zenk::update::DownloadHosts& hosts) {
  if (host == hosts.domain) return true;
  if (host.size() > hosts.domain.size() && host.ends_with(hosts.domain) &&
      host[host.size() - hosts.domain.size() - 1] == '.') {
    return true;
  }
  for (std::string_view h : hosts.hosts) {
    if (host == h) return true;
  }
  return false;
}

// What the browser would fetch for an address the check lets through must
// be an https URL on an allowed host, without user information or port.
void check_download_address(std::string_view url, const zenk::update::DownloadHosts& hosts) {
  if (!zenk::update::download_url_allowed(url, hosts, false)) return;
  auto parsed = zenk::url::parse(url);
  FUZZ_CHECK(parsed.has_value());
  FUZZ_CHECK(parsed->scheme() == "https");
  FUZZ_CHECK(parsed->username().empty() && parsed->password().empty());
  FUZZ_CHECK(parsed->port().empty());
  FUZZ_CHECK(allowed_host(parsed->hostname(), hosts));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const zenk::update::OwnerKeys keys = zenk::update::owner_keys();
  const zenk::update::DownloadHosts hosts = zenk::update::download_hosts();
  const std::string_view payload(reinterpret_cast<const char*>(data), size);
  check_download_address(payload, hosts);

  auto envelope = zenk::sign::make_envelope(zenk::update::testing::test_keys().main, "main", std::span(data, size));
  if (!envelope) std::abort();
  const zenk::json::String text = zenk::json::to_text(*envelope, zenk::json::MemberOrder::kAsInserted);
  const zenk::update::State before =
      zenk::update::new_update_state(zenk::fuzz::kFixedNow - 100, zenk::update::FreshState::kNew);
  auto after = zenk::update::apply_release(before, text, keys, zenk::fuzz::kFixedNow, kRunning, hosts);
  if (!after) return 0;
  FUZZ_CHECK(after->last_ok == zenk::fuzz::kFixedNow);
  if (after->latest) {
    FUZZ_CHECK(after->latest->size > 0);
    FUZZ_CHECK(after->latest->sha256.size() == 64);
    FUZZ_CHECK(after->latest_envelope == std::string_view(text));
    check_download_address(after->latest->url, hosts);
  }
  // The same announcement again is accepted ("issued" may equal the last).
  FUZZ_CHECK(zenk::update::apply_release(*after, text, keys, zenk::fuzz::kFixedNow, kRunning, hosts)
                 .has_value());
  return 0;
}
