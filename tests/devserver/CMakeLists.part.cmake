# The devserver's tests drive it over real loopback HTTP (libcurl) and WebSocket (Beast).
target_link_libraries(${program} PRIVATE lumora_service_test_support)
