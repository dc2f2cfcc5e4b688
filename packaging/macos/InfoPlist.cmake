# Fills the bundle's Info.plist template; used by the build and by the test that checks it.
set(NF_BUNDLE_NAME "Norvale Finder")
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/AppIdentity.cmake")
set(NF_BUNDLE_IDENTIFIER "${NF_APP_ID}")
set(NF_BUNDLE_ICON "NorvaleFinder.icns")
# Without this text macOS 15 and later silently deny the app's connections on the LAN.
set(NF_LOCAL_NETWORK_USAGE
    "Norvale Finder connects to the devices on your local network to find your Norvale sensors.")

function(nf_configure_info_plist template output executable)
  set(NF_BUNDLE_EXECUTABLE "${executable}")
  if(NOT CMAKE_OSX_DEPLOYMENT_TARGET)
    set(CMAKE_OSX_DEPLOYMENT_TARGET "13.0")
  endif()
  configure_file("${template}" "${output}" @ONLY)
endfunction()
