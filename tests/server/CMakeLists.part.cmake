# The server tests run against the scripted loopback HTTP server and the
# in-process devserver, with its test certificates.
target_link_libraries(${program} PRIVATE lumora_service_test_support)
