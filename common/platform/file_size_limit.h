// Writes past a file size limit.
#ifndef ZENK_COMMON_PLATFORM_FILE_SIZE_LIMIT_H_
#define ZENK_COMMON_PLATFORM_FILE_SIZE_LIMIT_H_

#include <csignal>

namespace zenk::platform {

// fail_writes_past_size_limit makes a write past the file size limit
// (ulimit -f) fail with EFBIG, which every write reports and the atomic
// writes clean up after, instead of killing the program part way (SIGXFSZ)
// with a temp file left behind. Windows has no such limit.
inline void fail_writes_past_size_limit() noexcept {
#if defined(SIGXFSZ)
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_FILE_SIZE_LIMIT_H_
