# zenk_target_warnings(TARGET): the project's warning set, as errors when ZENK_WERROR is on.
function(zenk_target_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
    -Wformat=2 -Wimplicit-fallthrough -Wnull-dereference)
  if(ZENK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# zenk_add_test(NAME SOURCES... LIBS ...): a GoogleTest binary registered with CTest.
function(zenk_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    ZENK_TESTDATA_DIR="${ZENK_TESTDATA_DIR}"
    ZENK_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  zenk_target_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "ZENK_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()
