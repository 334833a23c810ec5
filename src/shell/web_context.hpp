#pragma once

#include <webkit2/webkit2.h>

#include "app/glib_handles.hpp"
#include "shell/web_data_folders.hpp"

namespace lumora {

// How often each web process measures its own memory (seconds). WebKit's 30 s
// reads the whole of /proc/self/smaps each time, most of what a hidden web
// process spends; the relief it may set off is for a process past a third of
// the memory limit, which the page does not near. The system's own shortage
// still reaches every process at once through the UI process's monitor. (The
// network process measures nothing unless it is given settings of its own.)
inline constexpr double web_memory_poll_seconds = 300;

using MemoryPressureSettingsPtr =
    GOwned<WebKitMemoryPressureSettings, webkit_memory_pressure_settings_free>;

// The settings given to the web processes.
MemoryPressureSettingsPtr web_memory_pressure_settings();

// The one web context of the program's views: its storage in `folders`, its
// web processes measuring their memory every `web_memory_poll_seconds`.
GObjectPtr<WebKitWebContext> create_web_context(const WebDataFolders& folders);

}  // namespace lumora
