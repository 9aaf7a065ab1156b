// The manifest's size limit, seen through the launcher's verification mode:
// a manifest of exactly the limit is read (blanks after the signed text do
// not change it); one byte more cannot be read as a manifest and is
// reported as the one line for a manifest that cannot be read, nothing else.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "launcher/tests/launcher_fixture.h"
#include "update/integrity/integrity_check.h"

namespace zenk::launcher::testing {
namespace {

namespace fs = std::filesystem;

class ManifestSizeTest : public LauncherTest {
 protected:
  // Pads the manifest with blanks to `size` bytes.
  void pad_manifest_to(std::size_t size) const {
    const std::string path = install() + "/zenk-integrity.json";
    const std::string text = read_text(path);
    ASSERT_LE(text.size(), size);
    std::ofstream(path, std::ios::binary | std::ios::app) << std::string(size - text.size(), ' ');
    ASSERT_EQ(fs::file_size(path), size);
  }
};

TEST_F(ManifestSizeTest, OneByteAboveTheLimitIsAManifestThatCannotBeRead) {
  pad_manifest_to(update::kManifestMaxBytes);
  RunResult r = run({"--zenk-verify-install"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.out, "");

  pad_manifest_to(update::kManifestMaxBytes + 1);
  r = run({"--zenk-verify-install"});
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.out, std::string(update::report_line::kManifestMissing) + "\n");
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace zenk::launcher::testing
