// A shared library that exports zv_free and no zv_call: zv must refuse it
// rather than call through a null pointer.
#include <cstddef>
#include <cstdint>

extern "C" __attribute__((visibility("default"))) void zv_free(std::uint8_t*, std::size_t) {}
