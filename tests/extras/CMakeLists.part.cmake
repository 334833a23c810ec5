# The commands run against the in-process devserver; a peer joins it over a test socket.
find_package(CURL REQUIRED)
target_sources(${program} PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/../devserver/support/http_client.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../devserver/support/test_socket.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../devserver/support/test_account.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service_fixture.cpp)
target_include_directories(${program} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../devserver
                           ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(${program} PRIVATE lumora_devserver CURL::libcurl OpenSSL::SSL OpenSSL::Crypto)
