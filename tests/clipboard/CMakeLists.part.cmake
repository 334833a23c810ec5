# The secret clipboard's tests own a real X clipboard: each runs inside a private
# desktop session (a virtual X display of its own). Programs that link the GTK
# shell keep their symbols to themselves, as the shell's tests do.
target_link_libraries(${program} PRIVATE lumora_shell)
lumora_keep_symbols_from_webkit(${program})
set_property(TARGET ${program} PROPERTY CROSSCOMPILING_EMULATOR
  ${PROJECT_SOURCE_DIR}/tests/shell/run_in_desktop_session.sh)
