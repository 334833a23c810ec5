# The scripted loopback HTTP server stands in for the service.
target_sources(${program} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../server/scripted_http_server.cpp)
