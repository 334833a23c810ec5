# The scripted loopback HTTP server and the in-process devserver stand in for the service.
target_sources(${program} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../server/scripted_http_server.cpp
               ${CMAKE_CURRENT_LIST_DIR}/service_login.cpp)
target_link_libraries(${program} PRIVATE lumora_devserver)
