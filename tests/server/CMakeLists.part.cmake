# A scripted loopback HTTP server for the REST tests.
target_sources(${program} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/scripted_http_server.cpp)
