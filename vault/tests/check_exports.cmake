# Fails unless the shared library exports exactly zv_call and zv_free.
# ELF (Linux): run with -DLIBRARY=<path> -DNM=<nm>; the dynamic symbol table
# is read. PE (Windows DLL): run with -DLIBRARY=<path> -DOBJDUMP=<objdump>;
# the export table's name pointer table is read.
set(exported "")
if(OBJDUMP)
  execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY}
                  OUTPUT_VARIABLE dump RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${LIBRARY}")
  endif()
  # The names follow "[Ordinal/Name Pointer] Table", one "[ i] name" line
  # each, up to the next empty line.
  string(FIND "${dump}" "[Ordinal/Name Pointer] Table" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${LIBRARY} has no export name table")
  endif()
  string(SUBSTRING "${dump}" ${at} -1 table)
  string(REGEX MATCHALL "[^\n]*\n" lines "${table}")
  list(REMOVE_AT lines 0)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*\n$")
      break()
    endif()
    if(line MATCHES "^[ \t]*\\[ *[0-9]+\\] +([^ \t\n]+)")
      list(APPEND exported "${CMAKE_MATCH_1}")
    endif()
  endforeach()
else()
  execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" name "${line}")
    list(APPEND exported "${name}")
  endforeach()
endif()
list(SORT exported)
if(NOT exported STREQUAL "zv_call;zv_free")
  message(FATAL_ERROR "unexpected exports: ${exported}")
endif()
