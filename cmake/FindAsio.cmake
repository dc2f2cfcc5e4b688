# Finds standalone Asio, a header-only library (Debian's libasio-dev, Homebrew's asio), and
# makes Asio::Asio: its headers as system headers, so the project's warnings stay its own.
# Homebrew's prefix (/opt/homebrew on Apple silicon) is not among CMake's system prefixes on
# a Mac, and CMake looks beside PATH's folders for config packages only, not for headers: so
# Homebrew's asio is looked for where Homebrew says it is (HOMEBREW_PREFIX, `brew --prefix
# asio`) after CMAKE_PREFIX_PATH. An Asio older than the version asked for stops the
# configure with "Asio too old" and what to do.
if(NOT Asio_INCLUDE_DIR)
  set(nf_asio_hints "")
  if(DEFINED ENV{HOMEBREW_PREFIX})
    list(APPEND nf_asio_hints "$ENV{HOMEBREW_PREFIX}/include")
  endif()
  find_program(Asio_BREW_EXECUTABLE brew)
  mark_as_advanced(Asio_BREW_EXECUTABLE)
  if(Asio_BREW_EXECUTABLE)
    execute_process(COMMAND "${Asio_BREW_EXECUTABLE}" --prefix asio
                    OUTPUT_VARIABLE nf_asio_keg OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE nf_asio_brew_status ERROR_QUIET)
    if(nf_asio_brew_status EQUAL 0 AND nf_asio_keg)
      list(APPEND nf_asio_hints "${nf_asio_keg}/include")
    endif()
  endif()
endif()
find_path(Asio_INCLUDE_DIR asio.hpp HINTS ${nf_asio_hints})
unset(Asio_VERSION)
if(Asio_INCLUDE_DIR AND EXISTS "${Asio_INCLUDE_DIR}/asio/version.hpp")
  file(STRINGS "${Asio_INCLUDE_DIR}/asio/version.hpp" nf_asio_version_line
       REGEX "^#define ASIO_VERSION [0-9]+")
  string(REGEX REPLACE "^#define ASIO_VERSION ([0-9]+).*" "\\1" nf_asio_number "${nf_asio_version_line}")
  math(EXPR nf_asio_major "${nf_asio_number} / 100000")
  math(EXPR nf_asio_minor "${nf_asio_number} / 100 % 1000")
  math(EXPR nf_asio_patch "${nf_asio_number} % 100")
  set(Asio_VERSION "${nf_asio_major}.${nf_asio_minor}.${nf_asio_patch}")
endif()
if(Asio_VERSION AND Asio_FIND_VERSION AND Asio_VERSION VERSION_LESS Asio_FIND_VERSION)
  message(FATAL_ERROR
    "Asio too old: Asio ${Asio_VERSION} (in ${Asio_INCLUDE_DIR}) is older than "
    "${Asio_FIND_VERSION}, the oldest whose C++20 coroutines this platform's compiler and "
    "standard library build. Install a newer Asio (Homebrew: brew upgrade asio) or point "
    "Asio_INCLUDE_DIR at its include folder.")
endif()
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Asio REQUIRED_VARS Asio_INCLUDE_DIR VERSION_VAR Asio_VERSION)
if(Asio_FOUND AND NOT TARGET Asio::Asio)
  add_library(Asio::Asio INTERFACE IMPORTED)
  set_target_properties(Asio::Asio PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${Asio_INCLUDE_DIR}"
                                              INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${Asio_INCLUDE_DIR}")
  # Asio on its own, not as part of Boost; no feature Asio has marked as going away.
  target_compile_definitions(Asio::Asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
endif()
mark_as_advanced(Asio_INCLUDE_DIR)
