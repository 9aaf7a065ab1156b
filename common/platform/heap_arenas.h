// How the C library's allocator serves the threads of a short-lived program.
#ifndef ZENK_COMMON_PLATFORM_HEAP_ARENAS_H_
#define ZENK_COMMON_PLATFORM_HEAP_ARENAS_H_

namespace zenk::platform {

// use_one_heap_arena makes every thread allocate from the process's main
// heap, for a program whose threads allocate little and live briefly. By
// default (glibc) a thread's first allocation may set up a heap of its own:
// a 128 MiB reservation trimmed to 64 MiB, with calls that each take the
// address space's lock for writing while the other threads fault in the
// files they hash. Call it before the first thread starts. Nothing to do on
// Windows, whose process heap serves every thread.
void use_one_heap_arena() noexcept;

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_HEAP_ARENAS_H_
