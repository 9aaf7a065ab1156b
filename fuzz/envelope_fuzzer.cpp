// Signed envelopes: the plain check against the test key ring's three
// signers, and the trusted check with no remembered rotation and with one
// (the rotated test main key under sequence 1), as the launcher and the
// update operations call them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "testing/core/test_keys.h"
#include "tools/zenk-sign/key_file.h"
#include "update/trust/envelope.h"

namespace {

struct Ring {
  zenk::update::OwnerKeys keys;
  std::vector<zenk::update::Signer> signers;
  zenk::update::MainKey rotation;
};

const Ring& ring() {
  static const Ring ring = [] {
    Ring r;
    r.keys = zenk::update::owner_keys();
    if (!r.keys.test) std::abort();  // the fuzz targets link the test key ring
    r.signers = {{"main", r.keys.main}, {"backup", r.keys.backup}, {"test", *r.keys.test}};
    const zenk::update::PublicKey key =
        zenk::sign::public_key(zenk::update::testing::test_keys().rotated);
    r.rotation = zenk::update::MainKey{1, std::vector<std::uint8_t>(key.begin(), key.end())};
    return r;
  }();
  return ring;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Ring& r = ring();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto plain = zenk::update::open_envelope(text, r.signers);
  auto trusted = zenk::update::open_trusted(text, r.keys, std::nullopt);
  auto remembered = zenk::update::open_trusted(text, r.keys, r.rotation);
  // Without a rotation in force the trusted check has the plain check's
  // signers and only adds rules, so what it accepts the plain one accepts.
  if (trusted && trusted->main_seq == 0) FUZZ_CHECK(plain.has_value());
  // A remembered rotation is never undone by an envelope.
  if (remembered) FUZZ_CHECK(remembered->main_seq >= r.rotation.seq);
  return 0;
}
