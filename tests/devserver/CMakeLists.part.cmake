# The devserver's tests drive it over real loopback HTTP (libcurl) and WebSocket (Beast).
find_package(CURL REQUIRED)
target_sources(${program} PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/support/http_client.cpp
  ${CMAKE_CURRENT_LIST_DIR}/support/test_socket.cpp
  ${CMAKE_CURRENT_LIST_DIR}/support/test_account.cpp)
target_include_directories(${program} PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(${program} PRIVATE lumora_devserver CURL::libcurl OpenSSL::SSL OpenSSL::Crypto)
