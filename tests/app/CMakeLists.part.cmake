# The bridge's contract tests read the page's own sources: its event map, its command
# wrappers and its record declarations.
target_sources(${program} PRIVATE ${folder}/page_source.cpp)
target_compile_definitions(${program} PRIVATE
  LUMORA_UI_EVENTS_FILE="${PROJECT_SOURCE_DIR}/ui/src/native/events.ts"
  LUMORA_UI_SOURCE_DIR="${PROJECT_SOURCE_DIR}/ui/src")
