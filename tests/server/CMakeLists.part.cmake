# The server tests run against the scripted loopback HTTP server and the
# in-process devserver, with its test certificates.
target_link_libraries(${program} PRIVATE lumora_service_test_support)
# The outage tests pause, kill and restart the devserver program.
add_dependencies(${program} lumora-devserver)
target_sources(${program} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/devserver_process.cpp)
target_compile_definitions(${program}
                           PRIVATE LUMORA_DEVSERVER_PROGRAM="$<TARGET_FILE:lumora-devserver>")
