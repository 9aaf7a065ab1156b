// The malloc replacement of the secret-wipe proof (glibc only: it forwards
// to glibc's __libc_ entry points and reads block sizes with
// malloc_usable_size, so blocks from glibc's own aligned allocators are
// handled too).
#include "vault/tests/wipe/scanning_allocator.h"

#include <execinfo.h>
#include <malloc.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

extern "C" {
// These names reach glibc directly. Calling malloc from inside the malloc defined below would
// recurse without end.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}

namespace zenk::testing::wipe {
namespace {

// Taken from Finding::frames, so a backtrace captured on release fits a finding and a held entry
// alike.
constexpr std::size_t kFrames = sizeof(Finding::frames) / sizeof(void*);
// 2^19 = 524,288 entries; when they are full, watched_free flushes the table early.
constexpr std::size_t kMaxHeld = std::size_t{1} << 19;

// A byte pattern to look for. The bytes are copied into static storage, so the pattern itself
// never sits in a heap block that could be scanned.
struct Marker {
  char name[64];
  std::uint8_t bytes[kMaxMarkerBytes];
  std::size_t size;
  Match match;
  std::size_t hits;  // in this watch
};

// A block the program has released but glibc has not yet got back. Its contents stay as they were
// on release, and frames keeps the call path of that release for a scan that runs much later.
struct Held {
  void* block;
  std::size_t size;
  std::size_t frame_count;
  void* frames[kFrames];
};

// Static storage only: the scan may not allocate.
Marker g_markers[kMaxMarkers];
std::size_t g_marker_count = 0;
// Markers by their first two bytes: g_head[key] is 1 + the first marker's
// index (0: none), g_next[i] is 1 + the next one after marker i.
std::uint16_t g_head[1 << 16];
// Both tables store index + 1 in 16 bits, so kMaxMarkers has to stay below 65,536.
std::uint16_t g_next[kMaxMarkers];

Held g_held[kMaxHeld];
std::size_t g_held_count = 0;

// Filled up to kMaxFindings; g_summary.findings goes on counting past that, so clamp it before
// using it as a bound here.
Finding g_findings[kMaxFindings];
Summary g_summary;

// At most one expectation is pending: a second call to expect_zeroed_release replaces the first.
const void* g_expected_block = nullptr;
std::size_t g_expected_length = 0;

std::atomic<bool> g_watching{false};
std::atomic_flag g_lock = ATOMIC_FLAG_INIT;
// Set while this thread is in watched_free. Blocks that the unwinder frees there then go straight
// to glibc instead of starting another watched release.
thread_local bool t_inside = false;

// A spin lock over the tables above. It is not reentrant: a thread that takes it twice spins
// forever, so scan, release and flush_held take no lock and rely on the caller's.
class Lock {
 public:
  Lock() {
    while (g_lock.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~Lock() { g_lock.clear(std::memory_order_release); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
};

bool is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// Looks up the two bytes at each offset in g_head and compares just the markers chained there.
// With bytes 0x41 0x42 the key is 0x4241. The caller holds the lock, and the block must still have
// its contents.
void scan(const std::uint8_t* block, std::size_t size, void* const* frames,
          std::size_t frame_count) {
  ++g_summary.blocks;
  g_summary.bytes += size;
  // i + 1 < size keeps the two-byte read inside the block and skips blocks of 0 or 1 bytes.
  for (std::size_t i = 0; i + 1 < size; ++i) {
    const std::uint16_t key = static_cast<std::uint16_t>(block[i] | (block[i + 1] << 8));
    for (std::uint16_t m = g_head[key]; m != 0; m = g_next[m - 1]) {
      const Marker& marker = g_markers[m - 1];
      // Written as size - i, which cannot wrap since i < size. In a 10-byte block a 6-byte marker
      // still fits at offset 4, but not at 5.
      if (marker.size > size - i || std::memcmp(block + i, marker.bytes, marker.size) != 0) {
        continue;
      }
      // A digit on either side means the match is part of a longer number: 123456 is skipped in
      // 9123456 but counted in x123456y. The block's edges count as boundaries.
      if (marker.match == Match::kDigitBounded &&
          ((i > 0 && is_digit(block[i - 1])) ||
           (i + marker.size < size && is_digit(block[i + marker.size])))) {
        continue;
      }
      ++g_markers[m - 1].hits;
      if (g_summary.findings < kMaxFindings) {
        Finding& f = g_findings[g_summary.findings];
        f.marker = m - 1;
        f.block_size = size;
        f.offset = i;
        f.frame_count = frame_count;
        std::copy(frames, frames + frame_count, f.frames);
      }
      ++g_summary.findings;
    }
  }
}

// Comes after the scan, since it destroys the contents. size is the usable size, so the slack past
// the requested length is cleared too. explicit_bzero is used because a plain memset just before a
// free may be optimised away.
void release(void* block, std::size_t size) {
  explicit_bzero(block, size);  // nothing stale reaches a later block
  __libc_free(block);
}

// Scans and really frees the held blocks, then empties the table. The caller holds the lock.
void flush_held() {
  for (std::size_t i = 0; i < g_held_count; ++i) {
    Held& h = g_held[i];
    scan(static_cast<const std::uint8_t*>(h.block), h.size, h.frames, h.frame_count);
    release(h.block, h.size);
  }
  g_held_count = 0;
}

// Takes over a release during a watch: record the call path, check the zeroing expectation, then
// scan at once or hold the block for a later scan.
void watched_free(void* block) {
  t_inside = true;
  void* frames[kFrames];
  // Outside the lock: unwinding may take the loader's lock.
  const int frame_count = backtrace(frames, static_cast<int>(kFrames));
  const std::size_t size = malloc_usable_size(block);
  {
    Lock lock;
    // Has to run before the scan branch below, because release zeroes the block and the check
    // would then always pass. Only the first g_expected_length bytes are tested, capped at the
    // usable size.
    if (block == g_expected_block) {
      ++g_summary.zero_checks;
      const auto* bytes = static_cast<const std::uint8_t*>(block);
      if (std::any_of(bytes, bytes + std::min(g_expected_length, size),
                      [](std::uint8_t b) { return b != 0; })) {
        ++g_summary.zero_failures;
      }
      // The expectation is used up: the address may be handed out again for an unrelated block.
      g_expected_block = nullptr;
    }
    const std::size_t count = frame_count > 0 ? static_cast<std::size_t>(frame_count) : 0;
    // Large blocks are scanned and freed now, so holding does not pile up their memory; small ones
    // wait in g_held.
    if (size >= kImmediateScanBytes) {
      ++g_summary.immediate_blocks;
      scan(static_cast<const std::uint8_t*>(block), size, frames, count);
      release(block, size);
    } else {
      if (g_held_count == kMaxHeld) {
        ++g_summary.early_flushes;
        flush_held();
      }
      Held& h = g_held[g_held_count++];
      h.block = block;
      h.size = size;
      h.frame_count = count;
      std::copy(frames, frames + count, h.frames);
    }
  }
  t_inside = false;
}

}  // namespace

// Returns false for a length outside the limits or a full table. The name is cut to 63 characters
// to leave room for the terminator.
bool add_marker(std::string_view name, std::span<const std::uint8_t> bytes, Match match) {
  if (bytes.size() < kMinMarkerBytes || bytes.size() > kMaxMarkerBytes) return false;
  Lock lock;
  if (g_marker_count == kMaxMarkers) return false;
  Marker& m = g_markers[g_marker_count];
  const std::size_t name_length = std::min(name.size(), sizeof m.name - 1);
  std::memcpy(m.name, name.data(), name_length);
  m.name[name_length] = '\0';
  std::copy(bytes.begin(), bytes.end(), m.bytes);
  m.size = bytes.size();
  m.match = match;
  m.hits = 0;
  const std::uint16_t key = static_cast<std::uint16_t>(m.bytes[0] | (m.bytes[1] << 8));
  // Puts the new marker at the head of its chain. If markers 0 and 4 share a key, g_head holds 5,
  // g_next[4] holds 1 and g_next[0] holds 0, which ends the walk.
  g_next[g_marker_count] = g_head[key];
  g_head[key] = static_cast<std::uint16_t>(g_marker_count + 1);
  ++g_marker_count;
  return true;
}

bool add_marker(std::string_view name, std::string_view text, Match match) {
  return add_marker(
      name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), match);
}

// Resets the counters but keeps the markers, so they can be registered beforehand and reused by
// several watches.
void start_watch() {
  // The first unwinding loads the unwinder, which allocates: do it now.
  void* frames[kFrames];
  (void)backtrace(frames, static_cast<int>(kFrames));
  Lock lock;
  g_summary = Summary{};
  g_held_count = 0;
  for (std::size_t i = 0; i < g_marker_count; ++i) g_markers[i].hits = 0;
  // Stored last with release order, so a thread that sees true in free also sees the reset state.
  g_watching.store(true, std::memory_order_release);
}

void expect_zeroed_release(const void* block, std::size_t length) {
  Lock lock;
  g_expected_block = block;
  g_expected_length = length;
}

// Switches the watch off first, so later frees go straight to glibc, then scans what is still
// held. Findings in held blocks appear in the summary only after this call.
Summary finish_watch() {
  g_watching.store(false, std::memory_order_release);
  Lock lock;
  flush_held();
  g_expected_block = nullptr;
  return g_summary;
}

// Valid for i below the smaller of the summary's findings and kMaxFindings; the next watch
// overwrites the entries.
const Finding& finding(std::size_t i) { return g_findings[i]; }

std::string_view marker_name(std::size_t marker) { return g_markers[marker].name; }

// Call before clear_markers, which sets the marker count to 0 and so drops the totals printed
// first.
void print_findings(const Summary& summary) {
  for (std::size_t i = 0; i < g_marker_count; ++i) {
    if (g_markers[i].hits != 0) {
      std::fprintf(stderr, "marker \"%s\" (#%zu): found %zu times\n", g_markers[i].name, i,
                   g_markers[i].hits);
    }
  }
  const std::size_t kept = std::min(summary.findings, kMaxFindings);
  for (std::size_t i = 0; i < kept; ++i) {
    const Finding& f = g_findings[i];
    std::fprintf(stderr, "marker \"%s\" in a released block of %zu bytes at offset %zu, released at:\n",
                 g_markers[f.marker].name, f.block_size, f.offset);
    // Writes straight to descriptor 2 and, unlike backtrace_symbols, does not allocate its result
    // with malloc.
    backtrace_symbols_fd(f.frames, static_cast<int>(f.frame_count), 2);
  }
}

// g_next needs no reset: add_marker writes a marker's entry before linking it into a chain.
void clear_markers() {
  Lock lock;
  g_marker_count = 0;
  std::fill(std::begin(g_head), std::end(g_head), std::uint16_t{0});
}

}  // namespace zenk::testing::wipe

// The replacement itself. malloc and calloc are glibc's; everything that
// releases goes through the watch. Every function is exported (the build
// hides symbols by default), so the shared libraries' calls reach it too.
#define ZENK_REPLACES __attribute__((visibility("default")))

extern "C" {

// Allocations are not recorded, so a block allocated before the watch and freed during it is
// scanned as well.
ZENK_REPLACES void* malloc(std::size_t size) noexcept { return __libc_malloc(size); }

ZENK_REPLACES void* calloc(std::size_t count, std::size_t size) noexcept { return __libc_calloc(count, size); }

ZENK_REPLACES void free(void* block) noexcept {
  if (block == nullptr) return;
  if (!zenk::testing::wipe::g_watching.load(std::memory_order_acquire) ||
      zenk::testing::wipe::t_inside) {
    __libc_free(block);
    return;
  }
  zenk::testing::wipe::watched_free(block);
}

// While watching, a block that grows or shrinks always moves, so the old
// block is released through the watch (glibc would release it inside).
ZENK_REPLACES void* realloc(void* block, std::size_t size) noexcept {
  if (block == nullptr) return malloc(size);
  if (size == 0) {
    free(block);
    return nullptr;
  }
  if (!zenk::testing::wipe::g_watching.load(std::memory_order_acquire)) {
    return __libc_realloc(block, size);
  }
  // On failure the old block is left untouched and still belongs to the caller, as realloc
  // promises.
  void* moved = __libc_malloc(size);
  if (moved == nullptr) return nullptr;
  // Copies up to the old block's usable size, since the requested size is not known here; the
  // smaller of the two bounds keeps both blocks in range.
  std::memcpy(moved, block, std::min(size, malloc_usable_size(block)));
  free(block);
  return moved;
}

ZENK_REPLACES void* reallocarray(void* block, std::size_t count, std::size_t size) noexcept {
  std::size_t total = 0;
  // With a 64-bit size_t, 2^33 items of 2^31 bytes would wrap to 0, and realloc would then free
  // the block. The check reports ENOMEM and leaves the block alone.
  if (__builtin_mul_overflow(count, size, &total)) {
    errno = ENOMEM;
    return nullptr;
  }
  return realloc(block, total);
}

}  // extern "C"

// operator new and delete, through malloc and free above.
namespace {

// Zero bytes become one, because operator new must return a non-null pointer even for size 0.
void* new_block(std::size_t size) {
  void* block = malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

// Blocks from memalign can be released with plain free, so the aligned deletes below can ignore
// the alignment.
void* new_aligned_block(std::size_t size, std::align_val_t alignment) {
  void* block = __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

ZENK_REPLACES void* operator new(std::size_t size) { return new_block(size); }
ZENK_REPLACES void* operator new[](std::size_t size) { return new_block(size); }
// The nothrow forms hand back null instead of throwing.
ZENK_REPLACES void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return malloc(size == 0 ? 1 : size);
}
ZENK_REPLACES void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return malloc(size == 0 ? 1 : size);
}
ZENK_REPLACES void* operator new(std::size_t size, std::align_val_t alignment) {
  return new_aligned_block(size, alignment);
}
ZENK_REPLACES void* operator new[](std::size_t size, std::align_val_t alignment) {
  return new_aligned_block(size, alignment);
}
ZENK_REPLACES void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size);
}
ZENK_REPLACES void* operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t&) noexcept {
  return __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size);
}

// All the deletes end in free, which accepts null. The size arguments are not needed, since the
// watch asks glibc for the block's size.
ZENK_REPLACES void operator delete(void* block) noexcept { free(block); }
ZENK_REPLACES void operator delete[](void* block) noexcept { free(block); }
ZENK_REPLACES void operator delete(void* block, std::size_t) noexcept { free(block); }
ZENK_REPLACES void operator delete[](void* block, std::size_t) noexcept { free(block); }
ZENK_REPLACES void operator delete(void* block, const std::nothrow_t&) noexcept { free(block); }
ZENK_REPLACES void operator delete[](void* block, const std::nothrow_t&) noexcept { free(block); }
ZENK_REPLACES void operator delete(void* block, std::align_val_t) noexcept { free(block); }
ZENK_REPLACES void operator delete[](void* block, std::align_val_t) noexcept { free(block); }
ZENK_REPLACES void operator delete(void* block, std::size_t, std::align_val_t) noexcept { free(block); }
ZENK_REPLACES void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { free(block); }
ZENK_REPLACES void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  free(block);
}
ZENK_REPLACES void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  free(block);
}
