# The launcher runs at every start of the browser. Linked statically, it
# starts without the dynamic loader finding, mapping and relocating shared
# libraries each time; the Windows build links everything statically anyway.
#
# zenk_static_program(<target>) makes a Linux program a static
# position-independent executable (so its own code keeps address-space
# randomisation), and sets the target property ZENK_STATIC_PROGRAM on it,
# which makes the libraries defined with zenk_system_library give it their
# archives instead of their shared objects. Everything else goes on linking
# the shared libraries. Sanitizer builds (ZENK_SANITIZER) link no static
# programs: their runtimes are shared libraries.
if(NOT ZENK_SANITIZER STREQUAL "")
  set(_zenk_static_default OFF)
else()
  set(_zenk_static_default ON)
endif()
option(ZENK_STATIC_PROGRAMS "Link the launcher as a static executable on Linux"
       ${_zenk_static_default})

# Where a program cannot be static (sanitizer builds), it still carries the
# C++ runtime inside.
function(zenk_static_program target)
  if(WIN32 OR NOT ZENK_STATIC_PROGRAMS)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
    return()
  endif()
  # Alone: beside -static-libstdc++ the compiler driver would link the C
  # library dynamically again.
  set_target_properties(${target} PROPERTIES ZENK_STATIC_PROGRAM ON)
  target_link_options(${target} PRIVATE -static-pie)
endfunction()

# zenk_system_library(<target> <pkg-config module> <archive>...) defines the
# imported target <target> for a system library: its pkg-config module
# (compile and link flags) for every consumer, and the listed archives, in
# link order, for a program that zenk_static_program made static.
function(zenk_system_library target module)
  string(MAKE_C_IDENTIFIER "${target}" prefix)
  pkg_check_modules(${prefix} REQUIRED IMPORTED_TARGET GLOBAL ${module})
  set(static "$<BOOL:$<TARGET_PROPERTY:ZENK_STATIC_PROGRAM>>")
  set(links "$<$<NOT:${static}>:PkgConfig::${prefix}>")
  if(NOT WIN32 AND ZENK_STATIC_PROGRAMS)
    foreach(archive IN LISTS ARGN)
      string(MAKE_C_IDENTIFIER "ZENK_ARCHIVE_${archive}" variable)
      find_library(${variable} NAMES ${archive})
      if(NOT ${variable})
        message(FATAL_ERROR "${archive} not found: the static launcher needs it (Debian ships it "
                            "in the -dev package of ${module}; scripts/setup installs it), or "
                            "configure with -DZENK_STATIC_PROGRAMS=OFF")
      endif()
      list(APPEND links "$<${static}:${${variable}}>")
    endforeach()
  endif()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${links}")
endfunction()
