# Finds standalone Asio, a header-only library (Debian's libasio-dev, Homebrew's asio), and
# makes Asio::Asio: its headers as system headers, so the project's warnings stay its own.
find_path(Asio_INCLUDE_DIR asio.hpp)
if(Asio_INCLUDE_DIR AND EXISTS "${Asio_INCLUDE_DIR}/asio/version.hpp")
  file(STRINGS "${Asio_INCLUDE_DIR}/asio/version.hpp" nf_asio_version_line
       REGEX "^#define ASIO_VERSION [0-9]+")
  string(REGEX REPLACE "^#define ASIO_VERSION ([0-9]+).*" "\\1" nf_asio_number "${nf_asio_version_line}")
  math(EXPR nf_asio_major "${nf_asio_number} / 100000")
  math(EXPR nf_asio_minor "${nf_asio_number} / 100 % 1000")
  math(EXPR nf_asio_patch "${nf_asio_number} % 100")
  set(Asio_VERSION "${nf_asio_major}.${nf_asio_minor}.${nf_asio_patch}")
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
