# What people install, tested from the binaries this build already made: the
# installed tree, the Debian package, the AppImage runtime, and bundles that start
# in a real window and update themselves.

# Two programs that trust the test signing key (update_signing_key.hpp), this
# version and the next: each is one link of the same libraries.
set(LUMORA_UPDATE_TEST_PUBKEY
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IDRjNzU2ZDU0NjU3Mzc0MzEKUldSTWRXMVVaWE4wTVRRUlAxenlwcFVQQzJFL3RJMHZZaGI1Vys3ZThkV25UZ1NuUHdNa24yTUQK")
math(EXPR next_minor "${PROJECT_VERSION_MINOR} + 1")
set(LUMORA_NEXT_VERSION ${PROJECT_VERSION_MAJOR}.${next_minor}.0)
set(update_programs)
foreach(variant IN ITEMS current next)
  if(variant STREQUAL current)
    set(version ${PROJECT_VERSION})
  else()
    set(version ${LUMORA_NEXT_VERSION})
  endif()
  set(identity ${CMAKE_CURRENT_BINARY_DIR}/update_test_${variant}_identity.cpp)
  lumora_build_identity_source(${identity} ${version} ${LUMORA_UPDATE_TEST_PUBKEY})
  lumora_add_program(lumora-update-test-${variant} ${identity})
  list(APPEND update_programs ${version} $<TARGET_FILE:lumora-update-test-${variant}>)
endforeach()

# The bundles the tests start: the build's own program (it trusts no key) and the
# two above, made once before the tests that use them.
set(appimage_folder ${CMAKE_BINARY_DIR}/test-artifacts/appimages)
add_test(NAME packaging_make_appimages
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/make_test_appimages.sh ${PROJECT_SOURCE_DIR}
                 ${CMAKE_BINARY_DIR} ${appimage_folder} ${PROJECT_VERSION} ${update_programs})
set_tests_properties(packaging_make_appimages PROPERTIES FIXTURES_SETUP lumora_appimages
                     TIMEOUT 600 COST 200)

add_test(NAME packaging_install_tree
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_install_tree.sh ${CMAKE_BINARY_DIR}
                 ${PROJECT_VERSION})
add_test(NAME packaging_debian_package
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_debian_package.sh ${CMAKE_BINARY_DIR}
                 ${PROJECT_VERSION})
set_tests_properties(packaging_install_tree packaging_debian_package PROPERTIES TIMEOUT 600)
set_tests_properties(packaging_debian_package PROPERTIES COST 250)

# The test program: the runtime's own cases and the bundles in real windows, in a
# private desktop session like the window suite.
target_link_libraries(${program} PRIVATE lumora_window_harness PkgConfig::WINDOW_SUITE
                      lumora_devserver lumora_service_test_support)
target_compile_definitions(${program} PRIVATE
  LUMORA_APPIMAGE_RUNTIME="$<TARGET_FILE:lumora-appimage-runtime>"
  LUMORA_APPIMAGE_FOLDER="${appimage_folder}"
  LUMORA_DESKTOP_ENTRY="${CMAKE_BINARY_DIR}/packaging/app.lumora.messenger.desktop"
  LUMORA_VERSION="${PROJECT_VERSION}"
  LUMORA_NEXT_VERSION="${LUMORA_NEXT_VERSION}"
  LUMORA_UPDATE_TEST_PUBKEY="${LUMORA_UPDATE_TEST_PUBKEY}"
  LUMORA_ARTIFACT_DIR="${CMAKE_BINARY_DIR}/test-artifacts/packaging")
add_dependencies(${program} lumora-appimage-runtime)
set_property(TARGET ${program} PROPERTY CROSSCOMPILING_EMULATOR
  ${PROJECT_SOURCE_DIR}/tests/shell/run_in_desktop_session.sh)
# Programs in windows, as the window suite's tests: two processors each.
set(test_properties RESOURCE_LOCK desktop_session PROCESSORS 2 TIMEOUT 300
                    FIXTURES_REQUIRED lumora_appimages)
