# The real-window suite: the program driven through WebKitWebDriver inside a
# private desktop session, one test at a time. Tests that talk to the service
# run the devserver in-process on the build's service port, which the program
# is built to use; the desktop_session lock keeps them apart.
find_package(CURL REQUIRED)
pkg_check_modules(WINDOW_SUITE REQUIRED IMPORTED_TARGET gio-2.0 gdk-pixbuf-2.0)

# What drives the program's window, a library of its own: bench/ measures the
# program with a chat open by driving it the same way.
add_library(lumora_window_harness STATIC ${CMAKE_CURRENT_LIST_DIR}/webdriver_client.cpp
            ${CMAKE_CURRENT_LIST_DIR}/program_window.cpp
            ${CMAKE_CURRENT_LIST_DIR}/accessibility_bus.cpp)
target_include_directories(lumora_window_harness PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(lumora_window_harness PUBLIC lumora_test_support CURL::libcurl)
target_compile_definitions(lumora_window_harness PRIVATE
  LUMORA_PROGRAM="$<TARGET_FILE:lumora>"
  LUMORA_DESKTOP_SESSION_SCRIPT="${PROJECT_SOURCE_DIR}/tests/shell/run_in_desktop_session.sh"
  LUMORA_ATSPI_LISTENER="${CMAKE_CURRENT_LIST_DIR}/atspi_listener.py")
lumora_share_precompiled_headers(lumora_window_harness lumora_test_support)
add_dependencies(lumora_window_harness lumora)

target_link_libraries(${program} PRIVATE lumora_window_harness PkgConfig::WINDOW_SUITE
                      lumora_devserver lumora_service_test_support)
target_compile_definitions(${program} PRIVATE
  LUMORA_PROGRAM="$<TARGET_FILE:lumora>"
  LUMORA_ARTIFACT_DIR="${CMAKE_BINARY_DIR}/test-artifacts/window"
  LUMORA_VERSION="${PROJECT_VERSION}")
set_property(TARGET ${program} PROPERTY CROSSCOMPILING_EMULATOR
  ${PROJECT_SOURCE_DIR}/tests/shell/run_in_desktop_session.sh)
# A test of three programs at once may pass four minutes on a machine whose
# every core is busy. Each program brings its web and network processes, so a
# window test asks for two processors: on a two-core machine it then runs with
# no other suite beside it (seen there: pages starved into their time limits).
set(test_properties RESOURCE_LOCK desktop_session PROCESSORS 2 TIMEOUT 600)
