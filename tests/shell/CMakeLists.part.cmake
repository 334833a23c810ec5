# The shell's own tests link the GTK shell and load WebKit.
target_link_libraries(${program} PRIVATE lumora_shell)
lumora_keep_symbols_from_webkit(${program})
# The updater's tests fetch from the in-process devserver.
target_link_libraries(${program} PRIVATE lumora_devserver)
