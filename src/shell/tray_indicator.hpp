#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/glib_handles.hpp"
#include "app/shell.hpp"
#include "shell/app_icons.hpp"

namespace lumora {

// The tray icon through libayatana-appindicator3, loaded at run time because a
// desktop may lack it. The library shows nothing while no tray host runs; it has
// no tooltip (the title stands in, which hosts show on hover) and reports no
// clicks. Main loop only.
class TrayIndicator {
  public:
    // Throws lumora::Error when the library or one of its functions is missing.
    TrayIndicator(const std::string& id, const std::vector<TrayMenuItem>& menu,
                  std::function<void(const std::string& item_id)> on_menu_item,
                  std::function<void(bool shown)> on_shown_changed,
                  std::unique_ptr<TrayIconFolder> icons);
    TrayIndicator(const TrayIndicator&) = delete;
    TrayIndicator& operator=(const TrayIndicator&) = delete;
    ~TrayIndicator();

    void set_icon(TrayIcon icon);
    void set_tooltip(const std::string& text);

  private:
    struct Library;
    std::unique_ptr<Library> library_;
    std::unique_ptr<TrayIconFolder> icons_;
    std::function<void(const std::string&)> on_menu_item_;
    std::function<void(bool)> on_shown_changed_;
    std::vector<std::string> item_ids_;  // stable storage for the menu's signal data
    GObjectPtr<GtkWidget> menu_;
    GObjectPtr<GObject> indicator_;
    GSignalConnection connection_changed_;  // after the indicator: it goes first
};

}  // namespace lumora
