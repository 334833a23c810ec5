# A scripted loopback HTTP server for the REST tests, and the in-process devserver
# with its test certificates for the session tests.
target_sources(${program} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/scripted_http_server.cpp
                                  ${CMAKE_CURRENT_LIST_DIR}/session_fixture.cpp)
target_link_libraries(${program} PRIVATE lumora_devserver)
target_compile_definitions(${program} PRIVATE LUMORA_TEST_TLS_DIR="${CMAKE_CURRENT_LIST_DIR}/tls")
