# Release builds (the presets "release" and "windows-release"): optimised,
# byte-for-byte reproducible, with the debug information split off the
# shipped files.
#
# Reproducible: two builds of one commit give the same bytes, whatever
# folder they are built in, by whom and when. So
#  - every path that the compiler would embed (debug information, __FILE__,
#    assertion texts) is written relative to the source tree or the build
#    folder: -ffile-prefix-map;
#  - the command line is not recorded in the debug information (it holds the
#    folders of the build, before the prefix maps apply);
#  - a PE file carries no link time stamp (--no-insert-timestamp);
#  - archives are written without owners, modes and times (ar D), so the
#    inputs of every link are the same bytes too;
#  - the one time stamp that a tool still writes (objcopy sets a PE file's
#    time stamp when it rewrites it) is SOURCE_DATE_EPOCH as the configure
#    finds it, else the time of the source tree's commit, read here: a plain
#    configure and build gives the same bytes as the release scripts;
#  - __DATE__ and __TIME__ are errors (-Wdate-time), since the compiler
#    would take them from the build's clock or environment.
# Split debug information: after each link the debug information goes into
# debug/<file>.debug in the build folder (objcopy --only-keep-debug), and the
# shipped file keeps only a link to it (its name and CRC, which are the same
# in every build: --add-gnu-debuglink), so crash reports can be symbolised
# with the debug file of the same build.

option(ZENK_RELEASE "Release build: reproducible, debug information in separate files" OFF)
if(NOT ZENK_RELEASE)
  # zenk_split_debug_info(TARGET): nothing outside a release build.
  function(zenk_split_debug_info target)
  endfunction()
  return()
endif()

set(ZENK_DEBUG_INFO_DIR ${PROJECT_BINARY_DIR}/debug)

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ZENK_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
  message(STATUS "Release time stamps: SOURCE_DATE_EPOCH=${ZENK_SOURCE_DATE_EPOCH} (from the environment)")
else()
  execute_process(COMMAND git log -1 --format=%ct
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE ZENK_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE git_result ERROR_QUIET)
  if(NOT git_result EQUAL 0)
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is not set and ${PROJECT_SOURCE_DIR} has no git commit "
      "to take the time of: set SOURCE_DATE_EPOCH to the release commit's time")
  endif()
  message(STATUS "Release time stamps: SOURCE_DATE_EPOCH is not set, using the commit's time "
    "${ZENK_SOURCE_DATE_EPOCH} (configure again after a new commit)")
endif()
if(NOT ZENK_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH must be a number of seconds, not \"${ZENK_SOURCE_DATE_EPOCH}\"")
endif()

# The source tree first, then the build folder: GCC tries the last map
# first, so a build folder inside the tree (build/<preset>) gets the more
# specific name. No trailing "/": the compiler's working folder (the build
# folder itself) must match too. Not for windres, which takes no such flags.
add_compile_options(
  "$<$<COMPILE_LANGUAGE:C,CXX,ASM>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.>"
  "$<$<COMPILE_LANGUAGE:C,CXX,ASM>:-ffile-prefix-map=${PROJECT_BINARY_DIR}=build>"
  "$<$<COMPILE_LANGUAGE:C,CXX,ASM>:-gno-record-gcc-switches>"
  "$<$<COMPILE_LANGUAGE:C,CXX>:-Werror=date-time>")
if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
endif()
foreach(lang C CXX ASM)
  set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcD <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qD <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_FINISH "<CMAKE_RANLIB> -D <TARGET>")
endforeach()

if(NOT CMAKE_OBJCOPY)
  message(FATAL_ERROR "ZENK_RELEASE needs objcopy (binutils) to split the debug information")
endif()

# zenk_split_debug_info(TARGET): moves the target's debug information to
# ZENK_DEBUG_INFO_DIR after every link, leaving a debug link behind. Every
# shipped program and shared library calls it where it is defined.
function(zenk_split_debug_info target)
  set(debug_file ${ZENK_DEBUG_INFO_DIR}/$<TARGET_FILE_NAME:${target}>.debug)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZENK_DEBUG_INFO_DIR}
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${ZENK_SOURCE_DATE_EPOCH}
      ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> ${debug_file}
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${ZENK_SOURCE_DATE_EPOCH}
      ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${debug_file} $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()
