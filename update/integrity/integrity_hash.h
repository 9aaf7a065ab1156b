// Hashing an installation's files with BLAKE3, in parallel.
#ifndef ZENK_UPDATE_INTEGRITY_INTEGRITY_HASH_H_
#define ZENK_UPDATE_INTEGRITY_INTEGRITY_HASH_H_

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "update/integrity/integrity_walk.h"
#include "update/integrity/resource_shortage.h"

namespace zenk::update {

// Files above this many bytes are hashed in BLAKE3's tree mode on the
// process-wide hashing pool; smaller ones by the calling thread alone.
inline constexpr std::uint64_t kLargestSingleThreadedFile = 16 * 1024 * 1024;
// Files of at least this many bytes are memory-mapped; smaller ones, and
// files that cannot be mapped, are read in blocks of kHashReadBlock. Each
// mapping takes the address space's lock for writing, which every other
// worker's page faults then wait for: below this size, copying the bytes
// costs less than that stall.
inline constexpr std::uint64_t kSmallestMappedFile = 256 * 1024;
inline constexpr std::size_t kHashReadBlock = 64 * 1024;
// The number of file-hashing workers: the logical processors, at most
// kMostHashWorkers, kWorkersWithoutProcessorCount when the system says 0.
inline constexpr unsigned kMostHashWorkers = 8;
inline constexpr unsigned kWorkersWithoutProcessorCount = 4;

// hash_file returns the BLAKE3 digest of the file at `path` as 64 lower-case
// hex digits, or the OS error code (for os_error_text()) that stopped it:
// opening the file, its length or reading it. A folder is an error. The mode
// follows the length of the open file: up to kLargestSingleThreadedFile the
// calling thread hashes alone, above it the tree mode spreads the work over
// the hashing pool; both give the same digest.
[[nodiscard]] std::expected<std::string, int> hash_file(const std::string& path);

// One result of hash_listed_files: a name and its digest or OS error code.
using NamedDigest = std::pair<std::string, std::expected<std::string, int>>;

// The results of hashing a list of files, or the shortage that stopped it.
using HashOutcome = std::expected<std::vector<NamedDigest>, ResourceShortage>;

// hash_listed_files hashes root joined with each file's path (relative, "/"
// separators) on exactly `worker_count` threads (hash_worker_count() when 0)
// fed from one mutex-guarded queue, largest given size first (equal sizes
// keep the order of `files`). Returns one pair per file, sorted by path
// (bytes). A worker thread that cannot be started leaves its share to the
// others, or to the calling thread when none started, so the result is
// always complete. When memory or open files run out (shortage_of), every
// file carries that shortage's OS error code: for tools, to which any
// failure is a failure; the integrity check uses HashWorkers, which tells a
// shortage apart. May throw std::bad_alloc.
[[nodiscard]] std::vector<NamedDigest> hash_listed_files(const std::string& root,
                                                         std::span<const InstallFile> files,
                                                         unsigned worker_count = 0);

// HashWorkers is hash_listed_files in two steps, so that its threads start
// while the caller still reads the manifest and walks the folder: starting
// threads is a large part of checking a small installation. The
// constructor starts up to `worker_count` threads (hash_worker_count()
// when 0), which wait; it throws std::bad_alloc only when it cannot hold
// them at all. hash(), called at most once, gives them the files and
// returns one pair per file as hash_listed_files does, except that a
// shortage (an allocation that failed, or an OS error that shortage_of
// names, met on any file) is the whole result: such an error says nothing
// about the file. Without a call to hash(), the destructor ends the threads
// with nothing hashed. On POSIX systems the views of the files that hash()
// maps stay mapped after it returns, until the process's next hash() or its
// exit: unmapping while other threads run stalls them. Views of files:
// address space, no anonymous memory. On Windows, where a mapped file cannot
// be replaced, they are unmapped once the workers have ended.
class HashWorkers {
 public:
  explicit HashWorkers(std::string root, unsigned worker_count = 0);
  ~HashWorkers();
  HashWorkers(const HashWorkers&) = delete;
  HashWorkers& operator=(const HashWorkers&) = delete;

  [[nodiscard]] HashOutcome hash(std::span<const InstallFile> files) noexcept;

 private:
  struct Shared;
  void join() noexcept;

  std::unique_ptr<Shared> shared_;
};

// hash_worker_count is the default number of workers of hash_listed_files.
unsigned hash_worker_count() noexcept;

}  // namespace zenk::update

#endif  // ZENK_UPDATE_INTEGRITY_INTEGRITY_HASH_H_
