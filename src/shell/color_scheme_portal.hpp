#pragma once

#include <gio/gio.h>

#include <cstdint>

#include "app/glib_handles.hpp"

namespace lumora {

// Follows the desktop's light or dark preference where the settings portal
// gives it (org.freedesktop.appearance color-scheme: GNOME 42+ and Plasma
// switch dark mode there, not in the GTK 3 theme). The preference becomes
// GTK's "prefer dark theme", which WebKit reports to the page as
// prefers-color-scheme, so the page's theme "system" follows it as it follows
// the GTK theme. "No preference" (0), and no portal, leave GTK's own setting.
// Main loop only.
class ColorSchemePortal {
  public:
    ColorSchemePortal();
    ColorSchemePortal(const ColorSchemePortal&) = delete;
    ColorSchemePortal& operator=(const ColorSchemePortal&) = delete;
    ~ColorSchemePortal();

  private:
    static void on_proxy(GObject*, GAsyncResult* result, gpointer self);
    static void on_read(GObject* proxy, GAsyncResult* result, gpointer self);
    static void on_signal(GDBusProxy*, const gchar* sender, const gchar* signal,
                          GVariant* parameters, gpointer self);
    void apply(GVariant* value);

    GObjectPtr<GCancellable> cancellable_;
    GObjectPtr<GDBusProxy> proxy_;
    GSignalConnection changed_;  // after the proxy: it goes first
    bool gtk_prefers_dark_ = false;
};

}  // namespace lumora
