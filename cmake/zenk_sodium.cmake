# libsodium for every target, as the target zenk_sodium, and the reference
# Argon2 code for what crypto_pwhash does not take (several lanes, a secret,
# associated data), as zenk_argon2_lanes.
#
# Linux: Debian's libsodium-dev and libargon2-dev.
# Windows: Debian has no libsodium for mingw-w64, so scripts/mingw-libsodium
# builds Debian's source package of the same version into a cache (fetched
# once, verified by apt, its own tests run under Wine) and prints where it
# is; a configure with nothing changed finds it there and builds nothing.
# Its Argon2 core, declared by the source's own header, serves the lanes.
if(WIN32)
  set(_zenk_mingw_libsodium "${PROJECT_SOURCE_DIR}/scripts/mingw-libsodium")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_zenk_mingw_libsodium}")
  execute_process(COMMAND bash "${_zenk_mingw_libsodium}"
                  OUTPUT_VARIABLE _zenk_sodium_prefix OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE _zenk_sodium_status)
  if(NOT _zenk_sodium_status EQUAL 0 OR NOT EXISTS "${_zenk_sodium_prefix}/lib/libsodium.a")
    message(FATAL_ERROR "scripts/mingw-libsodium failed (status ${_zenk_sodium_status}); "
                        "its messages above say why")
  endif()
  message(STATUS "libsodium for Windows: ${_zenk_sodium_prefix}")
  # The prefix lies in the builder's cache, below their home: its headers'
  # paths must not reach the debug information, whose checksum every shipped
  # file carries (.gnu_debuglink), or two builders get different bytes.
  add_compile_options(
    "$<$<COMPILE_LANGUAGE:C,CXX,ASM>:-ffile-prefix-map=${_zenk_sodium_prefix}=mingw-libsodium>")
  add_library(zenk_sodium STATIC IMPORTED GLOBAL)
  # The library's fortified string calls need libssp (linked statically,
  # as everything is).
  set_target_properties(zenk_sodium PROPERTIES
    IMPORTED_LOCATION "${_zenk_sodium_prefix}/lib/libsodium.a"
    INTERFACE_INCLUDE_DIRECTORIES "${_zenk_sodium_prefix}/include"
    INTERFACE_COMPILE_DEFINITIONS SODIUM_STATIC=1
    INTERFACE_LINK_LIBRARIES ssp)
  add_library(zenk_argon2_lanes INTERFACE IMPORTED GLOBAL)
  set_target_properties(zenk_argon2_lanes PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${_zenk_sodium_prefix}/include/sodium-core"
    INTERFACE_LINK_LIBRARIES zenk_sodium)
else()
  zenk_system_library(zenk_sodium libsodium libsodium.a)
  zenk_system_library(zenk_argon2_lanes libargon2 libargon2.a)
endif()
