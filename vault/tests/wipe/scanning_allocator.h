// A malloc replacement for the secret-wipe proof: while a watch is open,
// every block the process frees (through free, realloc, reallocarray or
// operator delete, in our code and in every library) is held back instead of
// being released, with the call stack of its release. Closing the watch
// scans every held block for every marker secret registered by then (so a
// secret learned from a later reply still counts against blocks freed
// earlier), then wipes and releases the blocks.
//
// Blocks of kImmediateScanBytes or more (Argon2id's work area) are scanned
// at once against the markers known at that moment, then released, so the
// proof does not hold hundreds of MiB.
//
// Memory that is never freed, stack memory and static buffers are out of
// reach of this proof: only heap blocks that are released are seen.
//
// Nothing here allocates while a block is being freed or scanned. The
// allocator is glibc's own (through its __libc_ entry points), so every
// block is a glibc block whatever function allocated it.
#ifndef ZENK_VAULT_TESTS_WIPE_SCANNING_ALLOCATOR_H_
#define ZENK_VAULT_TESTS_WIPE_SCANNING_ALLOCATOR_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace zenk::testing::wipe {

inline constexpr std::size_t kImmediateScanBytes = std::size_t{4} << 20;
inline constexpr std::size_t kMaxMarkers = 160;
inline constexpr std::size_t kMaxMarkerBytes = 96;
inline constexpr std::size_t kMinMarkerBytes = 6;

// How a marker is matched: anywhere, or only where no ASCII digit stands
// right before or after it (for TOTP codes, so the digits of a longer
// number do not count).
enum class Match : std::uint8_t { kAnywhere, kDigitBounded };

// Registers a marker: `name` is what a report shows (never the secret), and
// `bytes` (kMinMarkerBytes to kMaxMarkerBytes long) is copied into static
// storage. Returns false when the table is full or the length is outside
// the limits.
bool add_marker(std::string_view name, std::span<const std::uint8_t> bytes,
                Match match = Match::kAnywhere);
bool add_marker(std::string_view name, std::string_view text, Match match = Match::kAnywhere);

// Opens the watch. Registered markers stay registered.
void start_watch();

// The next release of `block` must find its first `length` bytes zero (the
// reply buffer that zv_free releases). One expectation at a time.
void expect_zeroed_release(const void* block, std::size_t length);

struct Finding {
  std::size_t marker = 0;       // index in the order of registration
  std::size_t block_size = 0;   // usable size of the released block
  std::size_t offset = 0;       // where the marker starts in it
  std::size_t frame_count = 0;
  void* frames[14] = {};        // the call stack of the release
};

struct Summary {
  std::size_t blocks = 0;             // blocks scanned
  std::size_t bytes = 0;              // bytes scanned
  std::size_t immediate_blocks = 0;   // of them, scanned at release (large)
  std::size_t early_flushes = 0;      // times the hold table overflowed
  std::size_t findings = 0;           // marker hits (at most kMaxFindings kept)
  std::size_t zero_checks = 0;        // expected-zero releases seen
  std::size_t zero_failures = 0;      // of them, with a non-zero byte
};

inline constexpr std::size_t kMaxFindings = 64;

// Closes the watch: scans and releases every held block. Returns the
// summary; finding(i) for i < min(findings, kMaxFindings) gives the hits.
Summary finish_watch();
const Finding& finding(std::size_t i);
std::string_view marker_name(std::size_t marker);

// Writes the findings (marker names, sizes, offsets and resolved call
// stacks) to standard error.
void print_findings(const Summary& summary);

// Removes every marker (after a finished watch).
void clear_markers();

}  // namespace zenk::testing::wipe

#endif  // ZENK_VAULT_TESTS_WIPE_SCANNING_ALLOCATOR_H_
