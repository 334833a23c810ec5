# The channel, store and support commands run against the in-process devserver; link
# previews against a scripted page server on loopback.
target_link_libraries(${program} PRIVATE lumora_service_test_support)
