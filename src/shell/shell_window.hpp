#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "app/shell.hpp"
#include "shell/page_bridge.hpp"

namespace lumora {

struct WindowLook {
    bool centered = false;
    bool decorations = true;
    bool resizable = true;
};

// What a window reports to the shell that owns it.
struct WindowEvents {
    std::function<void(const std::string& label)> visibility_changed;
    std::function<void(const std::string& label)> destroyed;
    // The page that was shown went away: another load started (a reload, a
    // navigation). A destroyed window reports only `destroyed`.
    std::function<void(const std::string& label)> page_left;
    // A close request on a window that hides on close: true when it was hidden,
    // false when it should be minimised instead (no tray icon to bring it back).
    std::function<bool()> can_hide_to_tray;
};

struct WindowSetup {
    WindowSpec spec;
    WindowLook look;
    std::string url;
    WebKitWebContext* context = nullptr;
    bool controlled_by_automation = false;
    const ShellGrant* grant = nullptr;
    PageBridge::Handler bridge_handler;
    std::function<void(const std::string& uri)> open_external;
    WindowEvents events;
};

// One top-level window with its web view and page bridge. Main loop only. The
// window is destroyed with the object, or by the window system on close, which
// the `destroyed` event reports.
class ShellWindow {
  public:
    explicit ShellWindow(WindowSetup setup);
    ShellWindow(const ShellWindow&) = delete;
    ShellWindow& operator=(const ShellWindow&) = delete;
    ~ShellWindow();

    const std::string& label() const { return label_; }
    GtkWindow* gtk_window() const { return window_; }
    WebKitWebView* web_view() const { return view_; }
    bool page_loaded() const { return page_loaded_; }
    bool visible() const { return gtk_widget_get_visible(GTK_WIDGET(window_)); }

    void show_and_focus();
    void hide();
    void set_hide_on_close(bool hide) { hide_on_close_ = hide; }
    // Evaluates the script in the page; errors are logged and dropped.
    void evaluate(const std::string& script);

  private:
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
    static void on_destroy(GtkWidget*, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean on_edge_press(GtkWidget*, GdkEventButton* event, gpointer self);
    static gboolean on_edge_motion(GtkWidget*, GdkEventMotion* event, gpointer self);
    std::optional<GdkWindowEdge> edge_at(double x, double y) const;

    std::string label_;
    WindowEvents events_;
    bool resize_edges_;
    GtkWindow* window_;
    WebKitWebView* view_;
    std::unique_ptr<PageBridge> bridge_;
    bool page_loaded_ = false;
    bool hide_on_close_ = false;
    bool destroyed_ = false;
};

}  // namespace lumora
