#include <string>
#include <vector>

#include "common/platform/executable_path.h"
#include "common/platform/path.h"
#include "common/platform/process.h"
#include "common/url/url.h"
#include "hostbridge/src/commands/commands.h"

namespace zenk::hostbridge {
namespace {

bool is_allowed_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "file";
}

}  // namespace

std::expected<Reply, CommandError> launch_browser(std::string_view url, bool private_window) {
  auto parsed = url::parse(url);
  if (!parsed) return std::unexpected(CommandError{CommandErrorKind::kUrl, parsed.error()});
  if (!is_allowed_scheme(parsed->scheme())) {
    return std::unexpected(CommandError{CommandErrorKind::kInvalidUrlScheme});
  }
  // Only the serialization goes on, never the caller's text: it starts with
  // the scheme, so it cannot pass for an option of the engine, and it holds
  // no blanks or quotes that a command line could split on.
  const std::vector<std::string> arguments = {
      "-osint", private_window ? "-private-window" : "-url", parsed->href()};

  const Reply failed{private_window ? "Failed private launch" : "Failed launch",
                     ResultCode::kFailure};
  const auto self = platform::executable_path();
  if (!self) return failed;
  const std::string engine = platform::join_path(platform::parent_folder(*self), kEngineFileName);
  // The Process dies at the end of this statement: its handle is closed at
  // once and the engine is never waited for.
  if (!platform::Process::start(engine, arguments)) return failed;
  // "Sucessful" is the text callers have always received; they compare it.
  return Reply{private_window ? "Successful private launch" : "Sucessful launch",
               ResultCode::kSuccess};
}

}  // namespace zenk::hostbridge
