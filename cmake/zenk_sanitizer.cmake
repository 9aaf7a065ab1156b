# ZENK_SANITIZER: which sanitizer the build's flags enable, as the presets set
# it beside those flags (asan: "address", which includes the undefined
# behaviour checks; tsan: "thread"; fuzz: "fuzzer", libFuzzer with the address
# and undefined behaviour checks); empty for a build without one. Everything
# that depends on a sanitizer asks this variable, never the flags: a
# sanitizer's runtime is a shared library (so no static programs), and it
# brings its own allocator (so nothing that replaces malloc) and shadow memory.
set(ZENK_SANITIZER "" CACHE STRING
    "Sanitizer that the compile flags enable: empty, address, thread or fuzzer")
set(_zenk_sanitizers "" address thread fuzzer)
set_property(CACHE ZENK_SANITIZER PROPERTY STRINGS ${_zenk_sanitizers})
if(NOT ZENK_SANITIZER IN_LIST _zenk_sanitizers)
  message(FATAL_ERROR "ZENK_SANITIZER is \"${ZENK_SANITIZER}\"; it must be empty, address, "
                      "thread or fuzzer (the asan, tsan and fuzz presets set it)")
endif()
if(WIN32 AND NOT ZENK_SANITIZER STREQUAL "")
  message(FATAL_ERROR "ZENK_SANITIZER is \"${ZENK_SANITIZER}\": the Windows build has no sanitizers")
endif()
