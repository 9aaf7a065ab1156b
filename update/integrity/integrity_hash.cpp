#include "update/integrity/integrity_hash.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

#include "common/blake3/hasher.h"
#include "common/blake3/hashing_pool.h"
#include "common/codec/hex.h"
#include "common/platform/file.h"
#include "common/platform/mapped_file.h"
#include "common/platform/path.h"
#include "common/platform/processors.h"

namespace zenk::update {
namespace {

std::string digest_text(const blake3::Digest& digest) { return codec::hex_encode(digest); }

// The block that files too small to map are read into, allocated on first
// use and kept from file to file: a fresh zeroed 64 KiB per file cost more
// than hashing the file, and on a process with one heap every worker waited
// for the others' allocations.
class ReadBlock {
 public:
  // Not zeroed: a read overwrites every byte that is hashed.
  std::span<std::uint8_t> get() {
    if (!block_) block_ = std::make_unique_for_overwrite<std::uint8_t[]>(kHashReadBlock);
    return {block_.get(), kHashReadBlock};
  }

 private:
  std::unique_ptr<std::uint8_t[]> block_;
};

std::expected<std::string, int> hash_by_reading(platform::ReadOnlyFile& file,
                                                ReadBlock& read_block) {
  blake3::Hasher hasher;
  const std::span<std::uint8_t> block = read_block.get();
  for (;;) {
    auto n = file.read(block);
    if (!n) return std::unexpected(n.error());
    if (*n == 0) return digest_text(hasher.finalize());
    hasher.update(std::span<const std::uint8_t>(block.data(), *n));
  }
}

// The views of the files that one worker has hashed, left mapped. Unmapping
// a view while other threads of the process run makes the system interrupt
// each of them to flush its address translations, and takes the address
// space's lock for writing, which their page faults and mappings wait for;
// unmapping them all once the workers have ended saves little more, since
// tearing down the pages is the rest of the cost. So the views outlive the
// check (LeftViews). They are views of files, not copies: they hold no
// anonymous memory, only address space and 16 bytes each here.
class KeptViews {
 public:
  // keep takes `view`, or leaves it to be unmapped at once when there is no
  // memory to note it in.
  void keep(platform::MappedFile& view) noexcept {
    try {
      views_.push_back(std::move(view));
    } catch (...) {
      // Only speed is lost.
    }
  }

  std::vector<platform::MappedFile>& views() noexcept { return views_; }

 private:
  std::vector<platform::MappedFile> views_;
};

// LeftViews holds the views of the last check, until the next check
// replaces them or the process exits, when the system unmaps them with the
// rest of its address space: the launcher checks once and then starts the
// engine, which should not wait for the unmapping. Bounded by one
// installation however often a process checks. Never destroyed, so that
// exit does not unmap them one by one.
class LeftViews {
 public:
  // The process's store, or null when there was no memory to make it.
  static LeftViews* instance() noexcept {
    static LeftViews* const views = new (std::nothrow) LeftViews;
    return views;
  }

  // replace keeps `views` and unmaps the views kept before; called once a
  // check's workers have ended.
  void replace(std::vector<std::vector<platform::MappedFile>>& views) noexcept {
    std::lock_guard lock(mutex_);
    views_.swap(views);
  }

 private:
  std::mutex mutex_;
  std::vector<std::vector<platform::MappedFile>> views_;
};

// leave_views hands the workers' views to LeftViews; any it cannot take are
// unmapped as the workers' outputs die, after the workers have ended.
// On Windows a mapped file cannot be replaced or deleted, and the update
// worker that the launcher may start next replaces installation files: there
// the views go once the workers have ended.
template <typename Outputs>
void leave_views(Outputs& outputs) noexcept {
#if defined(_WIN32)
  (void)outputs;
  return;
#else
  LeftViews* const left = LeftViews::instance();
  if (left == nullptr) return;
  std::vector<std::vector<platform::MappedFile>> views;
  try {
    views.reserve(outputs.size());
  } catch (...) {
    return;
  }
  for (auto& output : outputs) views.push_back(std::move(output.views.views()));
  left->replace(views);
  // `views` now holds the previous check's views, unmapped here.
#endif
}

// What one worker leaves behind: its results, the shortage that stopped it
// if one did, and the views it kept; and the block it reads small files
// into.
struct WorkerOutput {
  std::vector<NamedDigest> digests;
  std::optional<ResourceShortage> shortage;
  KeptViews views;
  ReadBlock block;
};

// hash_file, reading small files into `block`, with the view of a mapped
// file handed to `kept` (when not null) instead of unmapped at once.
std::expected<std::string, int> hash_file_keeping(const std::string& path, ReadBlock& block,
                                                  KeptViews* kept) {
  // One open per file, whatever reads it: on Windows an open is the costly
  // part of hashing a small file.
  auto file = platform::ReadOnlyFile::open(path);
  if (!file) return std::unexpected(file.error());
  const auto size = file->size();
  if (!size) return std::unexpected(size.error());
  if (*size >= kSmallestMappedFile) {
    if (auto mapping = platform::MappedFile::map(*file)) {
      if (mapping->bytes().size() <= kLargestSingleThreadedFile) {
        mapping->prefetch_if_not_cached(*file);
        auto digest = digest_text(blake3::hash(mapping->bytes()));
        if (kept != nullptr) kept->keep(*mapping);
        return digest;
      }
      // Threads hash parts all over the file at once: start its reads now,
      // before each of them faults in a part of its own.
      mapping->prefetch(*file);
      auto digest = digest_text(blake3::hash_parallel(mapping->bytes()));
      if (kept != nullptr) kept->keep(*mapping);
      return digest;
    }
    // Mapping failed: reading covers every file that can be read at all.
  }
  return hash_by_reading(*file, block);
}

// The queue of names that the workers share. Workers wait until the names
// are given (or none will be); the mutex is held only while one name is
// taken, never while hashing.
class NameQueue {
 public:
  // give hands the names over, in the order they are to be taken; an empty
  // list ends the workers.
  void give(std::vector<const std::string*> names) noexcept {
    {
      std::lock_guard lock(mutex_);
      names_ = std::move(names);
      given_ = true;
    }
    names_given_.notify_all();
  }

  const std::string* take() noexcept {
    std::unique_lock lock(mutex_);
    names_given_.wait(lock, [this] { return given_; });
    return next_ < names_.size() ? names_[next_++] : nullptr;
  }

  // stop hands out no more names: the check has failed already.
  void stop() noexcept {
    std::lock_guard lock(mutex_);
    next_ = names_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable names_given_;
  bool given_ = false;
  std::vector<const std::string*> names_;
  std::size_t next_ = 0;
};

// A file that cannot be hashed for want of memory or descriptors says
// nothing about the file: the worker records the shortage, which fails the
// whole call, and the others stop taking names.
void run_worker(const std::string& root, NameQueue& queue, WorkerOutput& out) noexcept {
  while (const std::string* name = queue.take()) {
    try {
      auto digest = hash_file_keeping(platform::join_path(root, *name), out.block, &out.views);
      if (!digest) out.shortage = shortage_of(digest.error());
      if (!out.shortage) out.digests.emplace_back(*name, std::move(digest));
    } catch (...) {
      // Only memory can run out here.
      out.shortage = memory_shortage();
    }
    if (out.shortage) {
      queue.stop();
      break;
    }
  }
  // No file is left to take: lend this thread to the large files that other
  // workers are still hashing in tree mode, rather than end beside them.
  blake3::HashingPool::instance().help();
}

}  // namespace

std::expected<std::string, int> hash_file(const std::string& path) {
  ReadBlock block;
  return hash_file_keeping(path, block, nullptr);
}

unsigned hash_worker_count() noexcept {
  const unsigned processors = platform::logical_processor_count();
  if (processors == 0) return kWorkersWithoutProcessorCount;
  return std::min(processors, kMostHashWorkers);
}

struct HashWorkers::Shared {
  Shared(std::string root_folder, unsigned worker_count)
      : root(std::move(root_folder)),
        outputs(worker_count),
        helpers(blake3::HashingPool::instance(), worker_count) {}

  const std::string root;
  NameQueue queue;
  // Outlives the threads: their views are left mapped after they have ended.
  std::vector<WorkerOutput> outputs;
  // The workers are the hashing pool's helpers: it adds only the threads
  // that, with them, make one per processor.
  const blake3::HashingPool::Helpers helpers;
  std::vector<std::thread> threads;
};

HashWorkers::HashWorkers(std::string root, unsigned worker_count) {
  if (worker_count == 0) worker_count = hash_worker_count();
  shared_ = std::make_unique<Shared>(std::move(root), worker_count);
  try {
    shared_->threads.reserve(worker_count);
  } catch (...) {
    // Each thread below then needs room of its own, or is not started.
  }
  for (unsigned i = 0; i < worker_count; ++i) {
    try {
      shared_->threads.emplace_back(run_worker, std::cref(shared_->root), std::ref(shared_->queue),
                                    std::ref(shared_->outputs[i]));
    } catch (...) {
      // A thread that cannot start leaves its share to the others.
    }
  }
}

HashWorkers::~HashWorkers() {
  if (!shared_) return;
  shared_->queue.give({});  // ends workers still waiting; after hash() none are
  join();
}

void HashWorkers::join() noexcept {
  for (auto& thread : shared_->threads) {
    if (thread.joinable()) thread.join();
  }
}

HashOutcome HashWorkers::hash(std::span<const InstallFile> files) noexcept {
  std::vector<const std::string*> order;
  try {
    std::vector<const InstallFile*> by_size;
    by_size.reserve(files.size());
    for (const InstallFile& file : files) by_size.push_back(&file);
    std::stable_sort(by_size.begin(), by_size.end(),
                     [](const InstallFile* a, const InstallFile* b) { return a->size > b->size; });
    order.reserve(by_size.size());
    for (const InstallFile* file : by_size) order.push_back(&file->path);
  } catch (...) {
    // The destructor ends the workers, which still wait for names.
    return std::unexpected(memory_shortage());
  }
  shared_->queue.give(std::move(order));
  if (shared_->threads.empty()) run_worker(shared_->root, shared_->queue, shared_->outputs[0]);
  join();
  leave_views(shared_->outputs);

  for (const auto& output : shared_->outputs) {
    if (output.shortage) return std::unexpected(*output.shortage);
  }
  try {
    std::vector<NamedDigest> results;
    results.reserve(files.size());
    for (auto& output : shared_->outputs) {
      for (auto& result : output.digests) results.push_back(std::move(result));
      output.digests.clear();
    }
    std::sort(results.begin(), results.end(),
              [](const NamedDigest& a, const NamedDigest& b) { return a.first < b.first; });
    return results;
  } catch (...) {
    return std::unexpected(memory_shortage());
  }
}

std::vector<NamedDigest> hash_listed_files(const std::string& root,
                                           std::span<const InstallFile> files,
                                           unsigned worker_count) {
  auto hashed = HashWorkers(root, worker_count).hash(files);
  if (hashed) return std::move(*hashed);
  std::vector<NamedDigest> failed;
  failed.reserve(files.size());
  for (const InstallFile& file : files) {
    failed.emplace_back(file.path, std::unexpected(hashed.error().os_error));
  }
  std::sort(failed.begin(), failed.end(),
            [](const NamedDigest& a, const NamedDigest& b) { return a.first < b.first; });
  return failed;
}

}  // namespace zenk::update
