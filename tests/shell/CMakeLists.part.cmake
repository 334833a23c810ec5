# The shell's own tests link the GTK shell. Programs that load WebKit keep their
# symbols to themselves: JavaScriptCore would otherwise bind its inline library
# code to the sanitized copies in the program.
target_link_libraries(${program} PRIVATE lumora_shell)
set_target_properties(${program} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
# The updater's tests fetch from the in-process devserver.
target_link_libraries(${program} PRIVATE lumora_devserver)
