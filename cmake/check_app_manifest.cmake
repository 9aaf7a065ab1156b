# Fails unless the Windows program carries the application manifest, byte
# for byte, as resource 1 of type RT_MANIFEST in its .rsrc section.
# Run with -DPROGRAM=<exe> -DOBJDUMP=<cross objdump> -DMANIFEST=<manifest file>.
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE headers RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "objdump -p failed on ${PROGRAM}")
endif()
string(FIND "${headers}" "The .rsrc Resource Directory section:" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${PROGRAM} has no resource directory")
endif()
string(SUBSTRING "${headers}" ${at} -1 directory)
# The type entry 24 (RT_MANIFEST), its name entry 1, then one language
# entry whose leaf holds the manifest.
file(SIZE ${MANIFEST} size)
math(EXPR size_hex "${size}" OUTPUT_FORMAT HEXADECIMAL)
string(REGEX REPLACE "^0x" "" size_hex "${size_hex}")
set(entry "Entry: ID: 0x000018[^\n]*\n[^\n]*Name Table[^\n]*\n[^\n]*Entry: ID: 0x000001[^\n]*\n")
set(leaf "[^\n]*Language Table[^\n]*\n[^\n]*Entry:[^\n]*\n[^\n]*Leaf: [^\n]*Size: 0x0*${size_hex},")
if(NOT directory MATCHES "${entry}${leaf}")
  message(FATAL_ERROR "${PROGRAM} has no manifest resource 1 of ${size} bytes:\n${directory}")
endif()

# The section's bytes as one hex string: objdump -s prints sixteen bytes a
# line after the address, in groups of four, then their characters.
execute_process(COMMAND ${OBJDUMP} -s -j .rsrc ${PROGRAM} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "objdump -s failed on ${PROGRAM}")
endif()
# The characters may hold list separators and brackets: made dots first.
string(REGEX REPLACE "[];[\\]" "." dump "${dump}")
string(REGEX MATCHALL "\n [0-9a-f]+ [^\n]*" lines "${dump}")
set(section "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^\n [0-9a-f]+ " "" line "${line}")
  string(SUBSTRING "${line}" 0 35 bytes)
  string(REPLACE " " "" bytes "${bytes}")
  string(APPEND section "${bytes}")
endforeach()
file(READ ${MANIFEST} expected HEX)
string(FIND "${section}" "${expected}" found)
if(found EQUAL -1)
  message(FATAL_ERROR "the .rsrc section of ${PROGRAM} does not hold ${MANIFEST}")
endif()
