// The product's download hosts library holds the build settings.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vault/src/update/download_url.h"

namespace zenk::update {
namespace {

TEST(DownloadHosts, ProductLibraryHoldsTheBuildSettings) {
  const DownloadHosts hosts = download_hosts();
  EXPECT_EQ(hosts.domain, ZENK_EXPECTED_DOWNLOAD_DOMAIN);
  std::string joined;
  for (std::string_view host : hosts.hosts) {
    if (!joined.empty()) joined += ",";
    joined += host;
  }
  EXPECT_EQ(joined, ZENK_EXPECTED_DOWNLOAD_HOSTS);
}

}  // namespace
}  // namespace zenk::update
