# The commands run against the in-process stand-in service.
target_sources(${program} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/account_fixture.cpp)
target_link_libraries(${program} PRIVATE lumora_devserver)
