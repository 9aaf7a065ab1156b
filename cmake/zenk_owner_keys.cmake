# zenk_owner_keys_library(NAME KEYS_FILE <path> [TEST_KEY_FILE <path>])
#
# Makes NAME, an object library of one generated translation unit that embeds
# the bytes of the owner key file KEYS_FILE (and, when given, the Base64 test
# public key in TEST_KEY_FILE) for owner_keys() in zenk_trust. This unit is
# the only thing that differs between a product build and a test build.
#
# zenk_trust never links a key library itself. Every program or shared
# library that links zenk_trust links exactly one key library as well:
# zenk_owner_keys (the build settings ZENK_OWNER_KEYS / ZENK_TEST_KEY; the
# product) or zenk_owner_keys_testing (testing/keys; tests and test-flavour
# programs). Two key libraries in one program fail to link (the embedded
# functions are defined twice), and none leaves owner_keys() unresolved. It
# is an object library so that its one object always lands in the program,
# wherever it appears on the link line.
#
# The files are read when the unit is generated at build time, and the unit
# is regenerated whenever either changes. Generation fails unless KEYS_FILE
# holds a JSON object and TEST_KEY_FILE the Base64 of 32 bytes.
include_guard(GLOBAL)

set(ZENK_EMBED_OWNER_KEYS_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/embed_owner_keys.cmake"
    CACHE INTERNAL "Script that writes the embedded owner key unit")

function(zenk_owner_keys_library name)
  cmake_parse_arguments(ARG "" "KEYS_FILE;TEST_KEY_FILE" "" ${ARGN})
  if(NOT ARG_KEYS_FILE)
    message(FATAL_ERROR "zenk_owner_keys_library(${name}): KEYS_FILE is required")
  endif()
  set(inputs "${ARG_KEYS_FILE}")
  if(ARG_TEST_KEY_FILE)
    list(APPEND inputs "${ARG_TEST_KEY_FILE}")
  endif()
  foreach(input IN LISTS inputs)
    if(NOT EXISTS "${input}" OR IS_DIRECTORY "${input}")
      message(FATAL_ERROR "zenk_owner_keys_library(${name}): no such file: ${input}")
    endif()
  endforeach()

  set(unit "${CMAKE_CURRENT_BINARY_DIR}/${name}_embedded.cpp")
  add_custom_command(
    OUTPUT "${unit}"
    COMMAND "${CMAKE_COMMAND}"
      "-DKEYS_FILE=${ARG_KEYS_FILE}"
      "-DTEST_KEY_FILE=${ARG_TEST_KEY_FILE}"
      "-DOUTPUT=${unit}"
      -P "${ZENK_EMBED_OWNER_KEYS_SCRIPT}"
    DEPENDS ${inputs} "${ZENK_EMBED_OWNER_KEYS_SCRIPT}"
    COMMENT "Embedding the owner keys for ${name}"
    VERBATIM)

  add_library(${name} OBJECT "${unit}")
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
  zenk_target_warnings(${name})
endfunction()
