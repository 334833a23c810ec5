# The media engine's tests run GStreamer, whose GLib allocations the leak check
# leaves out (lsan.supp).
set(test_properties ENVIRONMENT LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp)
