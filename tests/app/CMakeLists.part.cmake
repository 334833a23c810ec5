# The event-name check reads the page's own list of the events it understands.
target_compile_definitions(${program} PRIVATE
  LUMORA_UI_EVENTS_FILE="${PROJECT_SOURCE_DIR}/ui/src/native/events.ts")
