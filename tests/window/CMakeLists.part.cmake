# The real-window suite: the program driven through WebKitWebDriver inside a
# private desktop session, one test at a time. Tests that talk to the service
# run the devserver in-process on the build's service port, which the program
# is built to use; the desktop_session lock keeps them apart.
find_package(CURL REQUIRED)
pkg_check_modules(WINDOW_SUITE REQUIRED IMPORTED_TARGET gio-2.0 gdk-pixbuf-2.0)
target_sources(${program} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/webdriver_client.cpp
               ${CMAKE_CURRENT_LIST_DIR}/program_window.cpp)
target_link_libraries(${program} PRIVATE CURL::libcurl PkgConfig::WINDOW_SUITE lumora_devserver
                      lumora_service_test_support)
target_compile_definitions(${program} PRIVATE
  LUMORA_PROGRAM="$<TARGET_FILE:lumora>"
  LUMORA_DESKTOP_SESSION_SCRIPT="${PROJECT_SOURCE_DIR}/tests/shell/run_in_desktop_session.sh"
  LUMORA_ARTIFACT_DIR="${CMAKE_BINARY_DIR}/test-artifacts/window")
add_dependencies(${program} lumora)
set_property(TARGET ${program} PROPERTY CROSSCOMPILING_EMULATOR
  ${PROJECT_SOURCE_DIR}/tests/shell/run_in_desktop_session.sh)
# A test of three programs at once may pass two minutes on a busy machine.
set(test_properties RESOURCE_LOCK desktop_session TIMEOUT 300)
