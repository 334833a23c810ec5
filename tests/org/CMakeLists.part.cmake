# The organisation tests run against the in-process devserver.
target_link_libraries(${program} PRIVATE lumora_service_test_support)
