#include <array>
#include <string>

#include "common/codec/utf8.h"
#include "common/json/reader.h"
#include "common/platform/file.h"
#include "common/platform/file_status.h"
#include "common/platform/path.h"
#include "common/platform/roaming_app_data.h"
#include "hostbridge/src/commands/commands.h"

namespace zenk::hostbridge {
namespace {

constexpr CommandError error(CommandErrorKind kind) { return CommandError{kind}; }

// The whole file, read up to one byte past the limit so that a file that
// grew after its size was checked is noticed without reading all of it.
std::expected<std::string, int> read_bounded(platform::ReadOnlyFile& file) {
  std::string text;
  std::array<std::uint8_t, kInstallIdFileLimit + 1> buffer{};
  while (text.size() <= kInstallIdFileLimit) {
    auto room = std::span(buffer).first(kInstallIdFileLimit + 1 - text.size());
    auto n = file.read(room);
    if (!n) return std::unexpected(n.error());
    if (*n == 0) break;
    text.append(reinterpret_cast<const char*>(buffer.data()), *n);
  }
  return text;
}

}  // namespace

std::expected<Reply, CommandError> read_install_id() {
  const auto roaming = platform::roaming_app_data_folder();
  if (!roaming) return Reply{"Config dir could not be found", ResultCode::kFailure};
  const std::string path = platform::join_path(
      platform::join_path(platform::join_path(*roaming, "Talvorn"), "Quorvex"),
      "install_id.json");

  const auto status = platform::file_status(path);
  if (!status) return std::unexpected(error(CommandErrorKind::kInstallIdMissing));
  // A folder (and anything else that is not a regular file) has size 0
  // here, as on Windows, so it is refused before anything tries to open it.
  if (status->size == 0 || status->size > kInstallIdFileLimit) {
    return std::unexpected(error(CommandErrorKind::kInstallIdInvalidSize));
  }

  auto file = platform::ReadOnlyFile::open(path);
  if (!file) return std::unexpected(error(CommandErrorKind::kInstallIdOpen));
  const auto text = read_bounded(*file);
  if (!text) return Reply{"Failed to read file", ResultCode::kFailure};
  // The file changed its size since it was checked.
  if (text->empty() || text->size() > kInstallIdFileLimit) {
    return std::unexpected(error(CommandErrorKind::kInstallIdInvalidSize));
  }
  if (!codec::is_valid_utf8(*text)) return Reply{"Failed to read file", ResultCode::kFailure};

  const auto record = json::parse(*text, json::Duplicates::kRefuse);
  if (!record || !record->is_object()) {
    return std::unexpected(error(CommandErrorKind::kInstallIdInvalid));
  }
  const json::Value* id = record->find("installation_id");
  if (id == nullptr || !id->is_string()) {
    return std::unexpected(error(CommandErrorKind::kInstallIdInvalid));
  }
  return Reply{std::string(id->as_string()), ResultCode::kSuccess};
}

}  // namespace zenk::hostbridge
