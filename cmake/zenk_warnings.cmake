# zenk_target_warnings(TARGET): the project's warning set, as errors when ZENK_WERROR is on.
function(zenk_target_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
    -Wformat=2 -Wimplicit-fallthrough -Wnull-dereference)
  if(ZENK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
