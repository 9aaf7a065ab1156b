# Settings of the Windows (mingw-w64) build that must be in place before the
# folders look for their libraries.

# Programs and the DLL are linked statically (the toolchain's -static), so a
# library is found as its static archive, never as a DLL's import library
# (libgcrypt.dll.a would make every program need libgcrypt-20.dll beside it).
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

# Resource scripts (the programs' application manifest) go through windres.
enable_language(RC)

# zenk_windows_app_manifest(<target>) embeds the application manifest that
# every Windows program shares (cmake/windows-app.manifest) and, with the
# tests, checks that the linked program carries it.
function(zenk_windows_app_manifest target)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/windows-app.rc)
  # windres reads the manifest while compiling the script: a change to it
  # must rebuild the resource.
  set_property(SOURCE ${PROJECT_SOURCE_DIR}/cmake/windows-app.rc TARGET_DIRECTORY ${target}
               APPEND PROPERTY OBJECT_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/windows-app.manifest)
  if(ZENK_BUILD_TESTS)
    add_test(NAME ${target}_carries_app_manifest
             COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DOBJDUMP=${CMAKE_OBJDUMP}
                     -DMANIFEST=${PROJECT_SOURCE_DIR}/cmake/windows-app.manifest
                     -P ${PROJECT_SOURCE_DIR}/cmake/check_app_manifest.cmake)
  endif()
endfunction()
