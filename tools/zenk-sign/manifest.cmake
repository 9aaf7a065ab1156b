# The manifest command's core: walking and hashing an installation the way
# the launcher's integrity check does, and signing the result. Kept apart
# from zenk_sign_core so that only what needs BLAKE3 links it.
add_library(zenk_sign_manifest STATIC ${CMAKE_CURRENT_LIST_DIR}/manifest_writer.cpp)
target_include_directories(zenk_sign_manifest PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zenk_sign_manifest PUBLIC zenk_sign_core zenk_integrity)
zenk_target_warnings(zenk_sign_manifest)
