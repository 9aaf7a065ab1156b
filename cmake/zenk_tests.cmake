# How test binaries are registered with CTest.

# zenk_add_test(NAME SOURCES... LIBS ... [CONCURRENCY_TESTS PATTERN...]
#               [RESOURCE_LOCK_TESTS LOCK PATTERN...]): a GoogleTest binary
# registered with CTest. CONCURRENCY_TESTS names the tests that run work on
# several threads at once (GoogleTest filter patterns, "*" for the whole
# binary); they carry the CTest label "concurrency", which the thread
# sanitizer lane builds (target concurrency_tests) and runs (ctest --preset
# tsan -L concurrency). RESOURCE_LOCK_TESTS names, after the lock, the tests
# that share something outside their own folders (filter patterns again);
# they carry the CTest property RESOURCE_LOCK LOCK, so a parallel run never
# runs two of them at once. A test in both lists counts as a concurrency
# test only.
#
# The configure fails when a pattern of either list names no test of the
# binary's sources (see _zenk_check_test_patterns): a misspelt pattern would
# otherwise drop its tests from the lane, or from the lock, without a word.

# _zenk_source_test_names(OUT SOURCES...): the names GoogleTest gives the
# tests that the sources define with TEST, TEST_F and TEST_P at the start of
# a line (a commented-out test is not one). The tests are discovered only when
# CTest runs, so the configure reads the sources instead. A TEST_P test is
# named once per INSTANTIATE_TEST_SUITE_P of its suite, with "*" for the
# parameter's name, which only the running test knows. The preprocessor is
# not run: a test that only one target compiles counts on every target.
function(_zenk_source_test_names out)
  set(blank "[ \t\r\n]*")
  set(word "([A-Za-z_][A-Za-z0-9_]*)")
  set(names "")
  set(parameterised "")
  set(prefixes "")
  foreach(source IN LISTS ARGN)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")
    if(NOT source MATCHES "\\.(cpp|cc)$" OR NOT EXISTS "${source}")
      continue()
    endif()
    file(READ "${source}" text)
    string(REGEX MATCHALL
      "(^|\n)[ \t]*TEST(_F|_P)?\\(${blank}${word}${blank},${blank}${word}${blank}\\)"
      tests "${text}")
    foreach(test IN LISTS tests)
      string(REGEX MATCH "TEST(_F|_P)?\\(${blank}${word}${blank},${blank}${word}" _ "${test}")
      if(CMAKE_MATCH_1 STREQUAL "_P")
        list(APPEND parameterised "${CMAKE_MATCH_2}.${CMAKE_MATCH_3}")
      else()
        list(APPEND names "${CMAKE_MATCH_2}.${CMAKE_MATCH_3}")
      endif()
    endforeach()
    string(REGEX MATCHALL
      "(^|\n)[ \t]*INSTANTIATE_TEST_SUITE_P\\(${blank}([A-Za-z0-9_]*)${blank},${blank}${word}"
      instantiations "${text}")
    foreach(instantiation IN LISTS instantiations)
      string(REGEX MATCH "\\(${blank}([A-Za-z0-9_]*)${blank},${blank}${word}" _ "${instantiation}")
      list(APPEND prefixes "${CMAKE_MATCH_2}=${CMAKE_MATCH_1}")
    endforeach()
  endforeach()
  foreach(test IN LISTS parameterised)
    string(REGEX MATCH "^[^.]*" suite "${test}")
    foreach(prefix IN LISTS prefixes)
      if(prefix MATCHES "^${suite}=(.*)$")
        if(CMAKE_MATCH_1 STREQUAL "")
          list(APPEND names "${test}/*")
        else()
          list(APPEND names "${CMAKE_MATCH_1}/${test}/*")
        endif()
      endif()
    endforeach()
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# _zenk_check_test_patterns(BINARY LIST_NAME NAMES PATTERNS...): fails the
# configure unless every GoogleTest filter pattern ("*" any text, "?" any one
# character) matches one of NAMES, and is a single positive pattern (the
# patterns are joined into one filter with ":").
function(_zenk_check_test_patterns binary list names)
  foreach(pattern IN LISTS ARGN)
    if(pattern STREQUAL "" OR pattern MATCHES "[:]" OR pattern MATCHES "^-")
      message(FATAL_ERROR "zenk_add_test(${binary}): the ${list} pattern \"${pattern}\" is not one "
                          "positive GoogleTest pattern")
    endif()
    string(REGEX REPLACE "([][.+^$(){}|\\\\*?])" "\\\\\\1" regex "${pattern}")
    string(REPLACE "\\*" ".*" regex "${regex}")
    string(REPLACE "\\?" "." regex "${regex}")
    set(found FALSE)
    foreach(name IN LISTS names)
      if(name MATCHES "^${regex}$")
        set(found TRUE)
        break()
      endif()
    endforeach()
    if(NOT found)
      message(FATAL_ERROR "zenk_add_test(${binary}): the ${list} pattern \"${pattern}\" names no "
                          "test that its sources define (TEST, TEST_F, TEST_P)")
    endif()
  endforeach()
endfunction()

function(zenk_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;CONCURRENCY_TESTS;RESOURCE_LOCK_TESTS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # Every test binary may use the test support (testing/).
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zenk_testing GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    ZENK_TESTDATA_DIR="${ZENK_TESTDATA_DIR}"
    ZENK_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  zenk_target_warnings(${name})
  # ZENK_TEST_PROPERTIES: what the build adds to every test (the Windows
  # build: the Wine session), empty elsewhere.
  set(properties ENVIRONMENT "ZENK_BINARY_DIR=${PROJECT_BINARY_DIR}" ${ZENK_TEST_PROPERTIES})
  if(ARG_CONCURRENCY_TESTS OR ARG_RESOURCE_LOCK_TESTS)
    _zenk_source_test_names(test_names ${ARG_SOURCES})
    _zenk_check_test_patterns(${name} CONCURRENCY_TESTS "${test_names}" ${ARG_CONCURRENCY_TESTS})
    set(locked_patterns ${ARG_RESOURCE_LOCK_TESTS})
    list(POP_FRONT locked_patterns)
    _zenk_check_test_patterns(${name} RESOURCE_LOCK_TESTS "${test_names}" ${locked_patterns})
  endif()
  # Disjoint discoveries, so that every test is registered once: the
  # concurrency tests with their label, the locked tests with their lock,
  # then the others. `taken` gathers the patterns of the earlier ones.
  set(taken "")
  if(ARG_CONCURRENCY_TESTS)
    list(JOIN ARG_CONCURRENCY_TESTS ":" concurrency)
    # The target "concurrency_tests" builds every binary that holds some.
    if(NOT TARGET concurrency_tests)
      add_custom_target(concurrency_tests)
    endif()
    add_dependencies(concurrency_tests ${name})
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
      TEST_FILTER "${concurrency}" PROPERTIES ${properties} LABELS concurrency)
    if(concurrency STREQUAL "*")
      return()
    endif()
    set(taken "${concurrency}")
  endif()
  if(ARG_RESOURCE_LOCK_TESTS)
    list(POP_FRONT ARG_RESOURCE_LOCK_TESTS lock)
    list(JOIN ARG_RESOURCE_LOCK_TESTS ":" locked)
    set(filter "${locked}")
    if(NOT taken STREQUAL "")
      string(APPEND filter "-${taken}")
      string(APPEND taken ":")
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
      TEST_FILTER "${filter}" PROPERTIES ${properties} RESOURCE_LOCK ${lock})
    string(APPEND taken "${locked}")
  endif()
  set(rest "")
  if(NOT taken STREQUAL "")
    set(rest TEST_FILTER "-${taken}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 ${rest}
    PROPERTIES ${properties})
endfunction()

# zenk_test_answers_message_boxes(TARGET): the test runs programs that may
# show an error message box (testing/core/answered_run.h); on Windows it
# needs the message box observer beside it.
function(zenk_test_answers_message_boxes target)
  if(WIN32)
    target_compile_definitions(${target} PRIVATE
      ZENK_MESSAGE_BOX_OBSERVER="$<TARGET_FILE:message_box_observer>")
    add_dependencies(${target} message_box_observer)
  endif()
endfunction()

# zenk_test_program(TARGET SOURCES... [LIBS ...] [OUTPUT_NAME NAME]): a
# program that tests start (a stand-in for the engine or the installer, a
# probe, a caller), built into the test programs' folder ZENK_TESTING_BIN_DIR
# and never beside the product. On Windows it is built for the wide API.
function(zenk_test_program target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "OUTPUT_NAME" "SOURCES;LIBS")
  add_executable(${target} ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE ${arg_LIBS})
  if(WIN32)
    target_compile_definitions(${target} PRIVATE UNICODE _UNICODE NOMINMAX)
  endif()
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZENK_TESTING_BIN_DIR})
  if(arg_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${arg_OUTPUT_NAME})
  endif()
  zenk_target_warnings(${target})
endfunction()
