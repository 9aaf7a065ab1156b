// The outcome of a command that finished normally: the reply to send.
#ifndef ZENK_HOSTBRIDGE_SRC_COMMANDS_REPLY_H_
#define ZENK_HOSTBRIDGE_SRC_COMMANDS_REPLY_H_

#include <cstdint>
#include <string>

namespace zenk::hostbridge {

// The reply's "result_code".
enum class ResultCode : std::uint8_t {
  kSuccess = 0,
  kFailure = 1,  // a soft failure: the run still ends with exit status 0
};

struct Reply {
  std::string message;
  ResultCode result_code = ResultCode::kSuccess;
};

}  // namespace zenk::hostbridge

#endif  // ZENK_HOSTBRIDGE_SRC_COMMANDS_REPLY_H_
