# Per-target compiler warnings; errors when NF_WARNINGS_AS_ERRORS is on (the dev and
# sanitizer presets, and CI; not the release build a user makes with scripts/run.sh).
# Shadowing is checked for locals only on GCC: constructor parameters named after the
# members they initialise are the house style.
function(nf_set_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wnon-virtual-dtor
    -Wold-style-cast -Woverloaded-virtual
    $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>
    $<$<CXX_COMPILER_ID:Clang,AppleClang>:-Wshadow>
    # GCC 12, once it inlines a coroutine's frame, pairs the promise's own operator new
    # and delete wrongly and reports every optimised Asio coroutine (fixed in GCC 13).
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-mismatched-new-delete>)
  if(NF_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Qt 6.8's QTRY_* macros convert a long to an int inside their own expansion, which GCC 14
# reports in the test that uses them (clang does not). Only that diagnostic, only for GCC,
# only in Qt Test executables, stays a warning instead of an error.
function(nf_relax_for_qt_test_macros target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND Qt6_VERSION VERSION_GREATER_EQUAL 6.8)
    target_compile_options(${target} PRIVATE -Wno-error=conversion)
  endif()
endfunction()
