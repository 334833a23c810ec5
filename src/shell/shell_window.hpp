#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/glib_handles.hpp"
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
    // The page finished loading again after its web process ended for `reason`
    // ("crashed", "memory", "terminated"); told once per restore.
    std::function<void(const std::string& label, const std::string& reason)> page_restored;
    // The page listens to events now; the kept ones are delivered after this returns.
    std::function<void(const std::string& label)> page_ready;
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
//
// When the web process ends (a crash, the kernel's memory killer) the view would
// keep its last picture and answer nothing: the window loads its page again and
// reports `page_restored` once that page has loaded. A second end within
// `restore_pause` of a restore is not reloaded in a loop: a bar above the page
// says what happened and offers the reload.
//
// Events reach the page only once it said it listens (the page's "lumoraReady"
// message, sent when its handlers are in place): until then they are kept, in
// order, so nothing the native side told before the page had loaded is lost.
class ShellWindow {
  public:
    static constexpr std::chrono::seconds restore_pause{30};
    // At most this many events wait for a page; the oldest go first.
    static constexpr std::size_t kept_events = 2048;

    explicit ShellWindow(WindowSetup setup);
    ShellWindow(const ShellWindow&) = delete;
    ShellWindow& operator=(const ShellWindow&) = delete;
    ~ShellWindow();

    const std::string& label() const { return label_; }
    GtkWindow* gtk_window() const { return window_; }
    WebKitWebView* web_view() const { return view_; }
    bool page_loaded() const { return page_loaded_; }
    bool page_ready() const { return page_ready_; }
    // Evaluates the event's script in the page once it listens.
    void deliver_event(const std::string& script);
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
    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                          gpointer self);
    void show_crash_bar(const std::string& reason);
    static void on_page_ready(WebKitUserContentManager*, JSCValue*, gpointer self);
    static gboolean on_edge_press(GtkWidget*, GdkEventButton* event, gpointer self);
    static gboolean on_edge_motion(GtkWidget*, GdkEventMotion* event, gpointer self);
    std::optional<GdkWindowEdge> edge_at(double x, double y) const;

    std::string label_;
    WindowEvents events_;
    bool resize_edges_;
    GtkWindow* window_;
    WebKitWebView* view_;
    std::unique_ptr<PageBridge> bridge_;
    GObjectPtr<WebKitUserContentManager> manager_;
    GSignalConnection ready_signal_;  // after the manager: it goes first
    std::deque<std::string> waiting_events_;
    bool page_ready_ = false;
    GtkWidget* crash_bar_ = nullptr;
    GtkWidget* crash_text_ = nullptr;
    bool page_loaded_ = false;
    // The reason of the web process's end whose reload has not finished yet.
    std::optional<std::string> restoring_;
    std::optional<std::chrono::steady_clock::time_point> last_restore_;
    bool hide_on_close_ = false;
    bool destroyed_ = false;
};

}  // namespace lumora
