/*
 * Builds the web context from the two folders, giving it a data manager for storage and settings
 * that set how often memory is polled.
 */
#include "shell/web_context.hpp"

namespace lumora {

MemoryPressureSettingsPtr web_memory_pressure_settings() {
    MemoryPressureSettingsPtr settings(webkit_memory_pressure_settings_new());
    webkit_memory_pressure_settings_set_poll_interval(settings.get(), web_memory_poll_seconds);
    return settings;
}

GObjectPtr<WebKitWebContext> create_web_context(const WebDataFolders& folders) {
    const MemoryPressureSettingsPtr settings = web_memory_pressure_settings();
    const GObjectPtr<WebKitWebsiteDataManager> data_manager(
        webkit_website_data_manager_new("base-data-directory", folders.data.c_str(),
                                        "base-cache-directory", folders.cache.c_str(), nullptr));
    // Both properties can be set only at construction, hence g_object_new. The context keeps what
    // it needs of them, so the local owners may let go on return.
    return GObjectPtr<WebKitWebContext>(WEBKIT_WEB_CONTEXT(
        g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data_manager.get(),
                     "memory-pressure-settings", settings.get(), nullptr)));
}

}  // namespace lumora
