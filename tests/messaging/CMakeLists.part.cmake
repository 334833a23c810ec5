# Sending, the outbox and incoming messages run against the in-process devserver.
target_link_libraries(${program} PRIVATE lumora_service_test_support)
# The lossy-route test waits for each event up to a minute at a time: on a machine
# whose every core is busy its several waits together outlast the default limit.
set(test_properties TIMEOUT 300)
