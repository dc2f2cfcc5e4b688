# The oldest Asio whose C++20 coroutines a platform's compiler and standard library build.
# macOS: 1.26. Apple's compiler is clang with libc++, and Asio before 1.26 gives clang
# coroutines only through <experimental/coroutine>, which libc++ no longer has (then
# asio::awaitable does not exist and every coroutine of the engine fails to compile).
# Elsewhere: 1.22 (Debian 12's), whose coroutines GCC builds; the Linux builds with clang
# (the fuzzing target) compile none of the engine's coroutines.
function(nf_asio_floor out system_name)
  if(system_name STREQUAL "Darwin")
    set(${out} 1.26 PARENT_SCOPE)
  else()
    set(${out} 1.22 PARENT_SCOPE)
  endif()
endfunction()
