// The native-messaging host's install-id reader on a file with the fuzzer's
// bytes, in a roaming application-data folder of the target's own.
#include <stdlib.h>  // setenv: the harness runs only on the POSIX build host

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "fuzz/check.h"
#include "fuzz/scratch_file.h"
#include "hostbridge/src/commands/commands.h"
#include "hostbridge/src/main/framing.h"

namespace {

const std::filesystem::path& install_id_file() {
  static const std::filesystem::path file = [] {
    const std::filesystem::path roaming = zenk::fuzz::scratch_folder() / "roaming";
    std::filesystem::create_directories(roaming / "Talvorn" / "Quorvex");
    if (::setenv("XDG_CONFIG_HOME", roaming.c_str(), 1) != 0) std::abort();
    return roaming / "Talvorn" / "Quorvex" / "install_id.json";
  }();
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zenk::fuzz::write_file(install_id_file(), std::span(data, size));
  auto reply = zenk::hostbridge::read_install_id();
  // An id is only ever taken from a file of 1 to 1,024 bytes.
  if (reply && reply->result_code == zenk::hostbridge::ResultCode::kSuccess) {
    FUZZ_CHECK(size >= 1 && size <= zenk::hostbridge::kInstallIdFileLimit);
    // The reply frame of any id must be writable.
    FUZZ_CHECK(zenk::hostbridge::reply_frame(*reply).size() > 4);
  }
  return 0;
}
