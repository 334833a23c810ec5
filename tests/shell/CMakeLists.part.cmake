# The shell's own tests link the GTK shell; the harness runs it for the window suite.
# Programs that load WebKit keep their symbols to themselves: JavaScriptCore would
# otherwise bind its inline library code to the sanitized copies in the program.
target_link_libraries(${program} PRIVATE lumora_shell)
add_executable(lumora_shell_harness ${CMAKE_CURRENT_LIST_DIR}/harness/shell_harness.cpp)
target_link_libraries(lumora_shell_harness PRIVATE lumora_shell)
set_target_properties(${program} lumora_shell_harness PROPERTIES
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
