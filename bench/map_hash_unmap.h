// What a hashing worker of the install check does to one mapped file, for
// the benchmarks that set the check against its floor: the floor's hashing
// is the installation's bytes at one core's rate of this, times the
// check's workers.
#ifndef ZENK_BENCH_MAP_HASH_UNMAP_H_
#define ZENK_BENCH_MAP_HASH_UNMAP_H_

#include <cstddef>
#include <optional>
#include <string>

#include "common/blake3/hasher.h"
#include "common/platform/file.h"
#include "common/platform/mapped_file.h"

namespace zenk::bench {

// map_hash_unmap opens the file at `path`, maps it, hashes it on the calling
// thread alone and unmaps it; returns the bytes hashed, or nothing when the
// file cannot be opened or mapped.
inline std::optional<std::size_t> map_hash_unmap(const std::string& path) {
  auto file = platform::ReadOnlyFile::open(path);
  if (!file) return std::nullopt;
  auto view = platform::MappedFile::map(*file);
  if (!view) return std::nullopt;
  const auto digest = blake3::hash(view->bytes());
  // Keeps the compiler from dropping the hash, whose result is unused.
  asm volatile("" : : "r"(&digest) : "memory");
  return view->bytes().size();
}

}  // namespace zenk::bench

#endif  // ZENK_BENCH_MAP_HASH_UNMAP_H_
