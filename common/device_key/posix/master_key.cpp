#include "common/device_key/posix/master_key.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <span>
#include <vector>

#include "common/platform/env.h"
#include "common/platform/posix/file_writes.h"
#include "common/platform/posix/unique_fd.h"
#include "common/platform/random.h"

namespace zenk::platform::posix {
namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kKeyFileMode = 0600;
constexpr const char* kMachineIdPath = "/etc/machine-id";

// Removes a temporary file on every path out of the scope.
class TempFileGuard {
 public:
  explicit TempFileGuard(std::string path) : path_(std::move(path)) {}
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;
  ~TempFileGuard() { ::unlink(path_.c_str()); }

 private:
  std::string path_;
};

bool absolute(const std::optional<std::string>& path) {
  return path && !path->empty() && path->front() == '/';
}

std::expected<std::string, int> home_folder() {
  if (std::optional<std::string> home = get_env("HOME"); absolute(home)) return *home;
  long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  while (true) {
    const int rc = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE && buffer.size() < (std::size_t{1} << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc != 0) return std::unexpected(rc);
    break;
  }
  if (found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') {
    return std::unexpected(ENOENT);
  }
  return std::string(found->pw_dir);
}

// Creates every missing folder of `path` with mode 0700 (the mode set
// explicitly, since the umask may have taken bits away).
int make_folders(const std::string& path) {
  for (std::size_t end = 1; end <= path.size(); ++end) {
    if (end != path.size() && path[end] != '/') continue;
    const std::string prefix = path.substr(0, end);
    if (::mkdir(prefix.c_str(), kFolderMode) == 0) {
      if (::chmod(prefix.c_str(), kFolderMode) != 0) return errno;
    } else if (errno != EEXIST) {
      return errno;
    }
  }
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

int read_exact(int fd, std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EINVAL;  // shorter than fstat said: not a key file
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// Makes the new directory entry durable; the key itself was already synced,
// and a lost entry only means a new key on the next start, so failure is
// not an error.
void sync_folder(const std::string& folder) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) ::fsync(fd.get());
}

}  // namespace

std::expected<std::string, int> master_key_path() {
  std::string data_home;
  if (std::optional<std::string> xdg = get_env("XDG_DATA_HOME"); absolute(xdg)) {
    data_home = *xdg;
  } else {
    std::expected<std::string, int> home = home_folder();
    if (!home) return std::unexpected(home.error());
    data_home = *home + "/.local/share";
  }
  return data_home + "/zenk/device.key";
}

std::expected<crypto::SecretBytes, int> read_master_key(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) return std::unexpected(errno == ELOOP ? EINVAL : errno);
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(errno);
  if (!S_ISREG(st.st_mode) || st.st_size != static_cast<off_t>(kMasterKeyBytes)) {
    return std::unexpected(EINVAL);
  }
  if (st.st_uid != ::geteuid()) return std::unexpected(EACCES);
  crypto::SecretBytes key(kMasterKeyBytes);
  if (int e = read_exact(fd.get(), key.span()); e != 0) return std::unexpected(e);
  return key;
}

std::expected<crypto::SecretBytes, int> read_or_create_master_key(const std::string& path) {
  std::expected<crypto::SecretBytes, int> existing = read_master_key(path);
  if (existing || existing.error() != ENOENT) return existing;

  const std::string folder = path.substr(0, path.rfind('/'));
  if (int e = make_folders(folder); e != 0) return std::unexpected(e);

  crypto::SecretBytes key(kMasterKeyBytes);
  if (!random_bytes(key.span())) return std::unexpected(EIO);

  // mkstemp makes a fresh file of mode 0600 (less the umask) under a unique
  // name, so racing creators never share a temporary file.
  std::string temp = path + ".XXXXXX";
  UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (!fd) return std::unexpected(errno);
  TempFileGuard remove_temp(temp);
  if (::fchmod(fd.get(), kKeyFileMode) != 0) return std::unexpected(errno);
  auto written = write_all(fd.get(), key.span(), temp);
  if (written) written = sync_and_close(std::move(fd), temp);
  if (!written) return std::unexpected(written.error().code);

  // link, unlike rename, fails when the name exists: a key once in place is
  // never replaced, and the loser of a race reads the winner's key.
  if (::link(temp.c_str(), path.c_str()) != 0) {
    const int e = errno;
    if (e == EEXIST) return read_master_key(path);
    return std::unexpected(e);
  }
  sync_folder(folder);
  return key;
}

std::expected<std::string, int> read_machine_id() {
  UniqueFd fd(::open(kMachineIdPath, O_RDONLY | O_CLOEXEC));
  if (!fd) {
    if (errno == ENOENT) return std::string();
    return std::unexpected(errno);
  }
  std::string id;
  char buffer[128];
  while (true) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(errno);
    if (n == 0) break;
    id.append(buffer, static_cast<std::size_t>(n));
    if (id.size() > 4096) return std::unexpected(EINVAL);  // not a machine id
  }
  while (!id.empty() && (id.back() == '\n' || id.back() == '\r' || id.back() == ' ' ||
                         id.back() == '\t')) {
    id.pop_back();
  }
  return id;
}

}  // namespace zenk::platform::posix
