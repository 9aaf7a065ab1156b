/*
 * Turns the staged pending.json into a proven update, a refusal with its reason, or nothing to do.
 * The checks in read_pending build on each other: the bounded read, the JSON, the installer's
 * folder, the envelope, its kind and version, and last the installer's length and digest. Only the
 * installer path comes from the outer JSON; version, URL, digest and size are taken from the
 * payload of the opened envelope. A version error withdraws the staged release on the spot, while
 * other refusals leave the files to the caller.
 */
#include "launcher/src/main/pending_update.h"

#include <limits>
#include <vector>

#include "common/codec/ascii_case.h"
#include "common/json/reader.h"
#include "common/platform/file_operations.h"
#include "common/platform/path.h"
#include "common/platform/whole_file.h"
#include "launcher/src/main/install_check.h"
#include "launcher/src/main/launcher_names.h"
#include "launcher/src/main/profile.h"
#include "launcher/src/main/update_attempts.h"
#include "update/integrity/integrity_check.h"
#include "update/trust/envelope.h"
#include "update/trust/installer_file.h"
#include "update/trust/version.h"

namespace zenk::launcher {
namespace {

constexpr std::string_view kReleaseKind = "release";

// The parts are views into `path`, which must outlive them. ".." is kept as an ordinary component
// and not resolved, so "Update/../x.exe" does not count as lying in "Update".
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> out;
  if (!path.empty() && (path.front() == '/' || path.front() == '\\')) out.emplace_back("/");
  std::size_t start = 0;
  while (start <= path.size()) {
    // Without a further separator the search gives npos; the minimum turns that into the text's
    // size, so `start` then passes the end and the loop stops.
    const std::size_t end = std::min(path.find_first_of("/\\", start), path.size());
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") out.push_back(part);
    start = end + 1;
  }
  return out;
}

}  // namespace

void withdraw_pending(const std::string& update_folder) {
  (void)platform::delete_file(platform::join_path(update_folder, kPendingName));
  forget_attempts(update_folder);
}

bool installer_in_folder(std::string_view installer, std::string_view folder) {
  // The system would end the name at a NUL: "setup.exe<NUL>x" names
  // setup.exe to a file check, and ends a command line there.
  if (installer.find('\0') != std::string_view::npos) return false;
  auto file = components(installer);
  if (file.empty() || file.back() == "/") return false;
  file.pop_back();
  return file == components(folder);
}

std::string version_predecessor(std::string_view version) {
  const auto parsed = update::parse_version(version);
  if (!parsed) return "";
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  const auto text = [](std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    return std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c);
  };
  if (parsed->patch > 0) return text(parsed->major, parsed->minor, parsed->patch - 1);
  // A zero place borrows from the one above it, and the places below take the greatest 64-bit
  // value: 2.0.0 gives 1.max.max, with max 18446744073709551615.
  if (parsed->minor > 0) return text(parsed->major, parsed->minor - 1, kMax);
  if (parsed->major > 0) return text(parsed->major - 1, kMax, kMax);
  return "";
}

PendingOutcome read_pending(const std::string& install_dir, bool repair) {
  const auto folder = update_dir();
  if (!folder) return NothingPending{};
  const auto text =
      platform::read_whole_file(platform::join_path(*folder, kPendingName), kPendingMaxBytes);
  if (!text) return NothingPending{};
  auto pending = json::parse(*text, json::Duplicates::kLaterWins);
  if (!pending) return PendingRefused{std::string(kPendingNotJson)};

  PendingUpdate update;
  update.installer = json::string_member(*pending, "path");
  if (!installer_in_folder(update.installer, *folder)) {
    return PendingRefused{std::string(kInstallerOutside)};
  }
  const std::string envelope_text(json::string_member(*pending, "envelope"));

  const update::OwnerKeys keys = update::owner_keys();
  const std::string installed = installed_version(install_dir);
  // With 1.1.18 installed, a repair sets the floor to 1.1.17, so the strict comparison below lets
  // 1.1.18 itself be installed again. Otherwise the floor is 1.1.18 and only a newer release
  // passes.
  const std::string floor = repair ? version_predecessor(installed) : installed;

  // A release refused for its version has nothing to offer this installation, so it is removed and
  // the start goes on as if none were staged. Any other error keeps the files and hands its text
  // on.
  const auto refuse = [&](const update::UpdateError& error) -> PendingOutcome {
    if (error.kind == update::UpdateErrorKind::kVersion) {
      withdraw_pending(*folder);
      return NothingPending{};
    }
    return PendingRefused{error.display_text()};
  };

  auto envelope = update::open_trusted(envelope_text, keys, std::nullopt);
  if (!envelope) return refuse(envelope.error());
  const json::Value& payload = envelope->payload;
  const json::Value* kind = payload.find("kind");
  if (!payload.is_object() || kind == nullptr || !kind->is_string() ||
      std::string_view(kind->as_string()) != kReleaseKind) {
    return refuse(update::UpdateError::wrong_kind());
  }
  update.version = json::string_member(payload, "version");
  update.url = json::string_member(payload, "url");
  update.sha256 = codec::ascii_lower(json::string_member(payload, "sha256"));
  const json::Value* size = payload.find("size");
  update.size = size != nullptr ? size->as_u64().value_or(0) : 0;

  if (!update::parse_version(update.version) || !update::parse_version(floor) ||
      !update::version_newer(update.version, floor)) {
    return refuse(update::UpdateError::version());
  }
  if (auto checked = update::check_installer_file(update.installer, update.size, update.sha256);
      !checked) {
    return refuse(checked.error());
  }
  // The digest covers the envelope text as staged, so the same release in a different envelope
  // text starts a new count. Without a fingerprint no attempt could be counted, and the update is
  // not offered.
  const auto fingerprint = release_fingerprint(envelope_text);
  if (!fingerprint) return NothingPending{};
  update.fingerprint = *fingerprint;
  // With `repair` the floor lets through the installed version and every
  // newer one: a newer release that is signed and matches its digest
  // rewrites every damaged file just as a reinstall would (an update cut
  // short leaves the old manifest over files of the new release).
  return update;
}

}  // namespace zenk::launcher
