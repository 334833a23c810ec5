# The media engine's tests run GStreamer; the leak check must see a whole stack
# to tell GLib's own load-time table (lsan.supp) from a leak of the engine.
set(test_properties ENVIRONMENT
    "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp;ASAN_OPTIONS=fast_unwind_on_malloc=0")
