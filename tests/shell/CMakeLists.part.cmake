# The shell's own tests link the GTK shell; the harness runs it for the window suite.
target_link_libraries(${program} PRIVATE lumora_shell)
add_executable(lumora_shell_harness ${CMAKE_CURRENT_LIST_DIR}/harness/shell_harness.cpp)
target_link_libraries(lumora_shell_harness PRIVATE lumora_shell)
