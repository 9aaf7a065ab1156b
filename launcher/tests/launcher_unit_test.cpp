// The launcher's pure rules: argument filtering, the installer folder test,
// the version predecessor, process ids and lower-casing.
#include <gtest/gtest.h>

#include "common/platform/path.h"
#include "launcher/src/main/engine.h"
#include "launcher/src/main/lower_case.h"
#include "launcher/src/main/pending_update.h"
#include "launcher/src/main/update_worker.h"

namespace zenk::launcher {
namespace {

using Args = std::vector<std::string>;

// An argument is matched by its key, the text without leading dashes and in lower case, so a bare
// "profile" counts too. "p" and "profile" also take the next argument as their value, whatever it
// looks like; "profilemanager" takes none. The whole key must match, which is why "--profile=work"
// passes through.
TEST(FilterEngineArgs, DropsProfileChoices) {
  const struct {
    Args in;
    Args out;
  } cases[] = {
      {{"-P", "work", "some-address"}, {"some-address"}},
      {{"--profile", "work"}, {}},
      {{"-Profile", "work", "-new-window"}, {"-new-window"}},
      {{"profile", "work"}, {}},
      {{"-ProfileManager"}, {}},
      {{"--profile=work"}, {"--profile=work"}},
      {{"-private-window"}, {"-private-window"}},
      {{"a", "-profile"}, {"a"}},                       // last position: nothing else lost
      {{"-p", "-profilemanager", "b"}, {"b"}},          // the second is the first's value
      {{"---PROFILEMANAGER", "-", "--"}, {"-", "--"}},  // keys "profilemanager", "", ""
      {{"--zenk-verify-install"}, {"--zenk-verify-install"}},
  };
  for (const auto& c : cases) EXPECT_EQ(filter_engine_args(c.in), c.out) << ::testing::PrintToString(c.in);
}

// The installer must lie directly in the folder: its components are the folder's plus one file
// name. Empty and "." components drop out and a backslash separates like "/", but ".." is not
// resolved, so a path that uses it is refused even where it leads back to the same folder.
TEST(InstallerInFolder, ComparesComponents) {
  const struct {
    const char* installer;
    const char* folder;
    bool in;
  } cases[] = {
      {"/l/Zenk Browser/Update/setup.exe", "/l/Zenk Browser/Update", true},
      {"/l//Zenk Browser/./Update\\setup.exe", "/l/Zenk Browser/Update/", true},
      {"/l/Zenk Browser/Update/sub/setup.exe", "/l/Zenk Browser/Update", false},
      {"/l/Zenk Browser/Update/../Update/setup.exe", "/l/Zenk Browser/Update", false},
      {"l/Zenk Browser/Update/setup.exe", "/l/Zenk Browser/Update", false},  // relative
      {"/l/zenk browser/Update/setup.exe", "/l/Zenk Browser/Update", false},  // exact case
      {"", "/l/Zenk Browser/Update", false},
      {"/", "/", false},
      {"/setup.exe", "/", true},
  };
  for (const auto& c : cases) EXPECT_EQ(installer_in_folder(c.installer, c.folder), c.in) << c.installer;
}

// A zero place borrows from the one before it and becomes the largest 64-bit value: 1.2.0 gives
// 1.1.18446744073709551615. An empty result means that there is no predecessor (0.0.0) or that the
// text is not a three-part version.
TEST(VersionPredecessor, StepsDownOnePlace) {
  const std::pair<const char*, const char*> cases[] = {
      {"1.1.18", "1.1.17"},
      {"1.2.0", "1.1.18446744073709551615"},
      {"2.0.0", "1.18446744073709551615.18446744073709551615"},
      {" +1.0.1 ", "1.0.0"},
      {"0.0.0", ""},
      {"1.2", ""},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(version_predecessor(in), out) << in;
}

// 0 is the answer for text that is no process id. One leading plus is allowed, blanks are not, and
// 4294967296 gives 0 because it is refused: 2^32 is one past the range.
TEST(ParseProcessId, UnsignedThirtyTwoBits) {
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"4242", 4242}, {"+7", 7}, {"4294967295", 4294967295u}, {"4294967296", 0},
      {"--relaunch", 0}, {"", 0}, {"+", 0}, {"-1", 0}, {"12a", 0}, {" 1", 0}, {"++1", 0},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(parse_process_id(in), out) << in;
}

TEST(LowerCase, MapsLettersKeepsTheRest) {
  EXPECT_EQ(lower_case("C:\\Program Files\\ZENK\\Engine\\"), "c:\\program files\\zenk\\engine\\");
  // "×" lies among the accented capitals in Unicode but is no letter, so it must stay.
  EXPECT_EQ(lower_case("ÄÖÜ×ŁŸ ΑΩ ДЖЯЁ"), "äöü×łÿ αω джяё");
  // The literal is split because "b" is a hex digit and would otherwise join the \xff escape.
  EXPECT_EQ(lower_case("a\xff" "b"), "a\xef\xbf\xbd" "b");  // invalid UTF-8 becomes U+FFFD
}

TEST(InstallerArguments, InnoSetupSwitchesInOrder) {
  // The vectors are compared whole, so order counts. The log's name is joined with the platform's
  // separator, a backslash on Windows.
  EXPECT_EQ(installer_arguments("/opt/zenk", "/l/Update"),
            (Args{"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/CURRENTUSER",
                  "/CLOSEAPPLICATIONS", "/DIR=/opt/zenk",
                  std::string("/LOG=/l/Update") + platform::kPathSeparator + "install.log"}));
}

}  // namespace
}  // namespace zenk::launcher
