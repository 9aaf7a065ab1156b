# The manifest command's core: walking and hashing an installation the way
# the launcher's integrity check does, and signing the result. Kept apart
# from zenk_sign_core so that only what needs BLAKE3 links it.
add_library(zenk_sign_manifest STATIC ${CMAKE_CURRENT_LIST_DIR}/manifest_writer.cpp)
target_include_directories(zenk_sign_manifest PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zenk_sign_manifest PUBLIC zenk_sign_core zenk_integrity)
zenk_target_warnings(zenk_sign_manifest)

if(ZENK_BUILD_TESTS)
  zenk_add_test(zenk_sign_manifest_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/manifest_test.cpp
    LIBS zenk_integrity zenk_owner_keys_testing)
  target_compile_definitions(zenk_sign_manifest_tests PRIVATE
    ZENK_SIGN_EXE="$<TARGET_FILE:zenk-sign>"
    ZENK_TEST_KEYS_DIR="${PROJECT_SOURCE_DIR}/testing/keys"
    ZENK_PROCESS_PROBE="$<TARGET_FILE:process_probe>")
  add_dependencies(zenk_sign_manifest_tests zenk-sign process_probe)
endif()
