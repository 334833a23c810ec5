# Read by cpack before it packs: refuses a package that would talk to a service on
# this machine (see cmake/Packaging.cmake).
if(CPACK_LUMORA_ALLOW_LOOPBACK)
  return()
endif()
foreach(endpoint IN LISTS CPACK_LUMORA_ENDPOINTS)
  if(endpoint MATCHES "^[a-z]+://(localhost|127\\.[0-9.]+|\\[::1\\])([:/]|$)")
    message(FATAL_ERROR
      "This build's service endpoint ${endpoint} is a loopback address: a package for people "
      "names the real service (configure LUMORA_REST_BASE, LUMORA_WS_URL and "
      "LUMORA_UPDATE_MANIFEST_URL). To package it anyway: cpack -D CPACK_LUMORA_ALLOW_LOOPBACK=ON")
  endif()
endforeach()
