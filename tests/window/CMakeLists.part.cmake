# The real-window suite: the program driven through WebKitWebDriver inside a
# private desktop session, one test at a time.
find_package(CURL REQUIRED)
pkg_check_modules(WINDOW_SUITE REQUIRED IMPORTED_TARGET gio-2.0 gdk-pixbuf-2.0)
target_sources(${program} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/webdriver_client.cpp)
target_link_libraries(${program} PRIVATE CURL::libcurl PkgConfig::WINDOW_SUITE)
target_compile_definitions(${program} PRIVATE
  LUMORA_PROGRAM="$<TARGET_FILE:lumora>")
add_dependencies(${program} lumora)
set_property(TARGET ${program} PROPERTY CROSSCOMPILING_EMULATOR
  ${PROJECT_SOURCE_DIR}/tests/shell/run_in_desktop_session.sh)
set(test_properties RESOURCE_LOCK desktop_session)
