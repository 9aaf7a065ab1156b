// The official C implementation's headers, for our C++ files: the public
// hasher (blake3.h) and the internal compression functions and flags
// (blake3_impl.h) that the tree mode builds on. Private to this folder.
#ifndef ZENK_COMMON_BLAKE3_UPSTREAM_H_
#define ZENK_COMMON_BLAKE3_UPSTREAM_H_

// blake3_impl.h pulls in the intrinsics headers; include them first with C++
// linkage so that the extern "C" block below sees them already guarded.
#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86)
#include <immintrin.h>
#endif

extern "C" {
#include "blake3.h"
#include "blake3_impl.h"
}

namespace zenk::blake3::internal {

// prime_cpu_dispatch makes the C library detect the processor's SIMD support
// exactly once. The library caches the result in a plain global that it
// writes on first use; calling this before any other library function, on
// every path, turns that lazy write into a synchronised one-time step, so that
// concurrent first uses from several threads do not race on it.
void prime_cpu_dispatch() noexcept;

}  // namespace zenk::blake3::internal

#endif  // ZENK_COMMON_BLAKE3_UPSTREAM_H_
