# The service endpoints are values of the build. By default they point at the
# local stand-in service (devserver) on a fixed loopback port.
set(LUMORA_DEVSERVER_PORT 47800 CACHE STRING "Loopback port of the local devserver")
set(LUMORA_REST_BASE "http://127.0.0.1:${LUMORA_DEVSERVER_PORT}" CACHE STRING
    "Base URL of the service's REST API (paths under /api/v1 follow it)")
set(LUMORA_WS_URL "ws://127.0.0.1:${LUMORA_DEVSERVER_PORT}/ws" CACHE STRING
    "URL of the service's WebSocket endpoint")
set(LUMORA_UPDATE_MANIFEST_URL "http://127.0.0.1:${LUMORA_DEVSERVER_PORT}/updates/latest.json"
    CACHE STRING "URL of the update manifest")

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_endpoints.hpp.in
               ${CMAKE_BINARY_DIR}/generated/build_endpoints.hpp @ONLY)
