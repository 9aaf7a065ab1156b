# The install integrity check: the launcher's proof of its installation
# against the signed manifest, and the walk and hashing that the owner's
# signing tool shares with it. A library of its own, so that the vault
# library, which never checks an installation, does not link BLAKE3.
set(ZENK_DOWNLOAD_PAGE "https://zenk-browser.example/download" CACHE STRING
    "Web address of the product's download page, named in the launcher's refusal text")

add_library(zenk_integrity STATIC
  ${CMAKE_CURRENT_LIST_DIR}/integrity_check.cpp
  ${CMAKE_CURRENT_LIST_DIR}/integrity_hash.cpp
  ${CMAKE_CURRENT_LIST_DIR}/integrity_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/integrity_walk.cpp
)
target_include_directories(zenk_integrity PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_features(zenk_integrity PUBLIC cxx_std_23)
target_compile_definitions(zenk_integrity PRIVATE ZENK_DOWNLOAD_PAGE="${ZENK_DOWNLOAD_PAGE}")
target_link_libraries(zenk_integrity PUBLIC zenk_update zenk_blake3 zenk_platform zenk_codec zenk_crypto)
zenk_target_warnings(zenk_integrity)

if(ZENK_BUILD_TESTS)
  zenk_add_test(integrity_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/integrity_test.cpp
    LIBS zenk_integrity zenk_sign_manifest zenk_owner_keys_testing
    CONCURRENCY_TESTS IntegrityTest.ListedFilesSortedWhateverTheWorkers
                      IntegrityTest.HashModesAgreeAtTheirBoundaries
                      IntegrityTest.LargeFilesGetTheirDigestsWhateverTheWorkers)
  target_compile_definitions(integrity_tests PRIVATE
    ZENK_TEST_KEYS_DIR="${PROJECT_SOURCE_DIR}/testing/keys")
endif()
