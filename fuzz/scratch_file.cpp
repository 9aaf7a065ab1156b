/*
 * Puts a fuzz input on disk or behind standard input. The folder is made on first use, and
 * feed_standard_input rewrites one file in it before reopening stdin there. Failing to create,
 * write or reopen aborts the process.
 */
#include "fuzz/scratch_file.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <system_error>

namespace zenk::fuzz {
namespace {

struct Folder {
  Folder() {
    std::random_device random;
    path = std::filesystem::temp_directory_path() /
           ("zenk-fuzz-" + std::to_string(random()) + std::to_string(random()));
    std::error_code error;
    // create_directory also returns false, with no error set, when the folder already exists, so a
    // name collision aborts.
    if (!std::filesystem::create_directory(path, error)) std::abort();
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};

}  // namespace

const std::filesystem::path& scratch_folder() {
  static const Folder folder;
  return folder.path;
}

void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose is tested first: it must run even after a short write, and buffered bytes may fail only
  // there.
  if (std::fclose(file) != 0 || !written) std::abort();
}

void feed_standard_input(std::span<const std::uint8_t> bytes) {
  static const std::filesystem::path input = scratch_folder() / "stdin";
  write_file(input, bytes);
  // The C library reopens the stream on the same descriptor 0, which is what
  // the host reads with the platform's raw standard input.
  if (std::freopen(input.c_str(), "rb", stdin) == nullptr) std::abort();
}

}  // namespace zenk::fuzz
