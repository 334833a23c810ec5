# What a build says about itself: its version (from project(), the one place it is
# written) and the public key its updater trusts. Both live in one small generated
# file, so a second program of another version or key links the same libraries
# and costs one link, not a build of its own.
set(LUMORA_UPDATER_PUBKEY "" CACHE STRING
    "Base64 of the minisign public-key file that verifies downloaded updates")

# lumora_build_identity_source(<output.cpp> <version> <public key>): writes the file.
function(lumora_build_identity_source output version public_key)
  if(NOT version MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "The version ${version} is not major.minor.patch")
  endif()
  set(LUMORA_IDENTITY_VERSION ${version})
  set(LUMORA_IDENTITY_MAJOR ${CMAKE_MATCH_1})
  set(LUMORA_IDENTITY_MINOR ${CMAKE_MATCH_2})
  set(LUMORA_IDENTITY_PATCH ${CMAKE_MATCH_3})
  set(LUMORA_IDENTITY_PUBKEY ${public_key})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/build_identity.cpp.in ${output} @ONLY)
endfunction()

set(LUMORA_BUILD_IDENTITY_SOURCE ${CMAKE_BINARY_DIR}/generated/build_identity.cpp)
lumora_build_identity_source(${LUMORA_BUILD_IDENTITY_SOURCE} ${PROJECT_VERSION}
                             "${LUMORA_UPDATER_PUBKEY}")
