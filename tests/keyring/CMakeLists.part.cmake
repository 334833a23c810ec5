# These tests talk to a real gnome-keyring: every run of the program, test
# discovery included, happens inside a private D-Bus session of its own.
set_property(TARGET ${program} PROPERTY CROSSCOMPILING_EMULATOR
             ${CMAKE_CURRENT_LIST_DIR}/with-private-keyring.sh)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
target_link_libraries(${program} PRIVATE PkgConfig::LIBSECRET)
