# Tests of the Windows build: GoogleTest built from Debian's sources for the
# cross target, and the Wine session that every test runs in.

set(ZENK_GOOGLETEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH
    "GoogleTest sources to build for the cross target (Debian package googletest)")
if(NOT EXISTS "${ZENK_GOOGLETEST_SOURCE_DIR}/googletest/CMakeLists.txt")
  message(FATAL_ERROR "GoogleTest sources not found in ${ZENK_GOOGLETEST_SOURCE_DIR}; "
                      "install the Debian package googletest (scripts/setup does)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(${ZENK_GOOGLETEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Its archives go with the other archives, not beside the DLL in lib/.
set_target_properties(gtest gtest_main PROPERTIES
  ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY})
# The same names as the packaged CMake configuration gives (newer GoogleTest
# sources define them themselves).
if(NOT TARGET GTest::gtest)
  add_library(GTest::gtest ALIAS gtest)
  add_library(GTest::gtest_main ALIAS gtest_main)
endif()

# One persistent wineserver for the whole run: without it every test start
# pays for a server start, and a first start whose output is a pipe can hang.
# Every test requires the fixture, so CTest starts the server before the
# first test and ends it after the last.
add_test(NAME wine_session_start COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --start)
add_test(NAME wine_session_stop COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --stop)
set_tests_properties(wine_session_start PROPERTIES FIXTURES_SETUP wine_session)
set_tests_properties(wine_session_stop PROPERTIES FIXTURES_CLEANUP wine_session)
set(ZENK_TEST_PROPERTIES FIXTURES_REQUIRED wine_session)

# Tests read JSON vector files with nlohmann-json, which is header-only. Its
# Debian package configuration points at /usr/include, which must not reach
# a cross compiler (the build machine's C library headers are there). The
# tests get a package of their own instead: the same headers, through a
# folder that holds nothing else.
set(_zenk_json_root "${PROJECT_BINARY_DIR}/cross-packages/nlohmann_json")
if(NOT EXISTS "/usr/include/nlohmann/json.hpp")
  message(FATAL_ERROR "nlohmann-json headers not found; install nlohmann-json3-dev")
endif()
file(MAKE_DIRECTORY "${_zenk_json_root}/include")
file(CREATE_LINK "/usr/include/nlohmann" "${_zenk_json_root}/include/nlohmann" SYMBOLIC)
file(WRITE "${_zenk_json_root}/nlohmann_jsonConfig.cmake" "\
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES \"${_zenk_json_root}/include\")
endif()
")
# The package's own version rules (it is architecture-independent).
configure_file("/usr/share/cmake/nlohmann_json/nlohmann_jsonConfigVersion.cmake"
               "${_zenk_json_root}/nlohmann_jsonConfigVersion.cmake" COPYONLY)
set(nlohmann_json_DIR "${_zenk_json_root}" CACHE PATH "nlohmann-json package for the cross build's tests" FORCE)
