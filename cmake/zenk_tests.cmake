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
# show an error message box (testing/support/answered_run.h); on Windows it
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
