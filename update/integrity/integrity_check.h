// The install integrity check: proving an installation folder against its
// signed manifest "zenk-integrity.json", the installation's version, and the
// refusal text for a changed installation.
//
// The manifest is a signed envelope whose payload is an object
// {"kind": "files", "hash": "blake3", "version": "1.2.3",
//  "files": {"engine/zenk.exe": "<64 lower-case hex digits>", ...}}:
// one member per shipped file, named by its path below the installation
// folder with "/" separators, valued with the BLAKE3 digest of its bytes.
#ifndef ZENK_UPDATE_INTEGRITY_INTEGRITY_CHECK_H_
#define ZENK_UPDATE_INTEGRITY_INTEGRITY_CHECK_H_

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "update/integrity/resource_shortage.h"
#include "update/trust/owner_keys.h"

namespace zenk::update {

// built_in_version is the version the launcher was built as (the build
// setting ZENK_BUILT_IN_VERSION, a release build's own version):
// installed_version never reports less, so no staged release older than
// the build itself is ever taken for an update or a repair.
std::string_view built_in_version() noexcept;

// The payload members that make a manifest.
inline constexpr std::string_view kManifestKind = "files";
inline constexpr std::string_view kManifestHash = "blake3";

// The longest manifest that is read (16 MiB, room for well over 100,000
// files); a longer one, or a manifest path that names no regular file, is
// reported as report_line::kManifestMissing, since it cannot be read as a
// manifest.
inline constexpr std::size_t kManifestMaxBytes = std::size_t{16} << 20;

// How many report lines the refusal text shows.
inline constexpr std::size_t kReportLinesShown = 5;

// The fixed report lines and the prefixes of the others.
namespace report_line {
inline constexpr std::string_view kManifestMissing = "zenk-integrity.json missing";
inline constexpr std::string_view kManifestRejected = "zenk-integrity.json: ";  // + error text
inline constexpr std::string_view kWrongKind = "wrong kind";
inline constexpr std::string_view kNoFileList = "no file list";
inline constexpr std::string_view kAdded = "added: ";      // + walk path
inline constexpr std::string_view kChanged = "changed: ";  // + manifest name
inline constexpr std::string_view kMissing = "missing: ";  // + manifest name
}  // namespace report_line

// A report: empty when the installation is intact.
using IntegrityReport = std::vector<std::string>;

// The outcome of a check: the report, or the shortage (of memory, of open
// files, ...) that kept it from judging the installation. A shortage is
// never a report line: "missing" means what the file itself causes.
using IntegrityOutcome = std::expected<IntegrityReport, ResourceShortage>;

// verify_install proves the folder `install_dir` against its manifest, checked
// with `keys` and no remembered key rotation. The report is exactly one line
// when the manifest cannot be read ("zenk-integrity.json missing"), is
// refused ("zenk-integrity.json: " + the UpdateError display text), has the
// wrong "kind" or "hash" ("wrong kind"), has no "files" object ("no file
// list"), or when a folder of the installation cannot be listed (that OS
// error text). Otherwise it holds an "added: " line for every walked file
// that the manifest does not list (skipped_by_walk names excepted), in walk
// order, then, in ascending name order, "changed: " for every listed file
// whose digest differs from its value (or whose value is not a string) and
// "missing: " for every listed file that cannot be hashed. Every listed file
// is hashed, in parallel (HashWorkers). Instead of a report it returns the
// shortage when an allocation fails anywhere, when reading the manifest,
// listing a folder or hashing a file fails with an error that shortage_of
// names, or when the crypto libraries could not be set up for want of a
// resource (crypto::crypto_setup_os_error). Never throws.
[[nodiscard]] IntegrityOutcome verify_install(const std::string& install_dir,
                                              const OwnerKeys& keys) noexcept;

// installed_version returns the installation's version: the manifest's
// "version" exactly as written when the manifest verifies under owner_keys(),
// its kind is "files" and the version is valid and not older than
// built_in_version(); built_in_version() otherwise. A shortage met on the
// way, as verify_install meets one, is the result instead: the built-in
// version would then be a guess. Never throws.
[[nodiscard]] std::expected<std::string, ResourceShortage> installed_version(
    const std::string& install_dir) noexcept;

// integrity_failure_text returns the launcher's refusal text: the fixed
// Arabic and English message naming the product's download page, followed by
// the first kReportLinesShown lines of `report` joined with line feeds.
std::string integrity_failure_text(const IntegrityReport& report);

// The download page named in the refusal text (the build setting
// ZENK_DOWNLOAD_PAGE).
std::string_view download_page() noexcept;

}  // namespace zenk::update

#endif  // ZENK_UPDATE_INTEGRITY_INTEGRITY_CHECK_H_
