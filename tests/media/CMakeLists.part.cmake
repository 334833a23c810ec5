# The media engine's tests run GStreamer, whose GLib allocations the leak check
# leaves out (lsan.supp).
set(test_properties ENVIRONMENT LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp)

# The native side of a call with a standard engine, which the browser suite
# drives against a Chromium page (ui/tests/browser/calls.browser.mjs).
add_executable(lumora_native_peer ${CMAKE_CURRENT_LIST_DIR}/native_peer_main.cpp)
target_link_libraries(lumora_native_peer PRIVATE lumora_media lumora_test_support)
