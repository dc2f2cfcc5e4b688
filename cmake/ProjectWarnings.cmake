# Per-target compiler warnings; errors when NF_WARNINGS_AS_ERRORS is on (as in CI).
# Shadowing is checked for locals only on GCC: constructor parameters named after the
# members they initialise are the house style.
function(nf_set_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wnon-virtual-dtor
    -Wold-style-cast -Woverloaded-virtual
    $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>
    $<$<CXX_COMPILER_ID:Clang,AppleClang>:-Wshadow>)
  if(NF_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
