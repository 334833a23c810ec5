/*
 * Builds a GTK window around a WebKit view and turns their signals into calls on the owner's
 * WindowEvents. Scripts for the page pass through deliver_event, which queues them until
 * on_page_ready sets page_ready_; a new load or the end of the web process clears that flag, so
 * later scripts wait for the next page. restoring_ links the end of a web process to the finished
 * load that reports the restore, and destroyed_ keeps the widget from being destroyed twice.
 */
#include "shell/shell_window.hpp"

#include <utility>

#include "common/log.hpp"
#include "shell/bridge_door.hpp"
#include "shell/navigation_policy.hpp"
#include "shell/permission_policy.hpp"

namespace lumora {
namespace {

// The band along the border of an undecorated window that resizes it.
constexpr double edge_band = 6.0;

// The label goes through JSON so that it lands in the script as a quoted, escaped literal: main
// gives window.__lumoraWindowLabel = "main". Frames inside the page do not get it.
WebKitWebView* new_web_view(const WindowSetup& setup) {
    const GObjectPtr<WebKitUserContentManager> manager(webkit_user_content_manager_new());
    // The page learns its window's label before any of its scripts runs.
    auto label_script =
        "window.__lumoraWindowLabel = " + nlohmann::json(setup.spec.label).dump() + ";";
    const GOwned<WebKitUserScript, webkit_user_script_unref> script(
        webkit_user_script_new(label_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(manager.get(), script.get());
    // These are construct-only properties, so they must be passed here and cannot be set
    // afterwards.
    auto* view = WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", setup.context, "user-content-manager", manager.get(),
        "is-controlled-by-automation", setup.controlled_by_automation ? TRUE : FALSE, nullptr));
    auto* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_javascript(settings, TRUE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    // Voice notes and calls capture through getUserMedia; the permission policy
    // decides who may. A view driven by automation has no real devices to use.
    webkit_settings_set_enable_media_stream(settings, TRUE);
    webkit_settings_set_enable_mock_capture_devices(settings,
                                                    setup.controlled_by_automation ? TRUE : FALSE);
    return view;
}

}  // namespace

// new_web_view runs after setup.events has been moved out, so it must not read the events.
// setup.grant must not be null, since the bridge is built from what it points to. The window
// itself stays hidden until show_and_focus.
ShellWindow::ShellWindow(WindowSetup setup)
    : label_(setup.spec.label),
      events_(std::move(setup.events)),
      resize_edges_(!setup.look.decorations && setup.look.resizable),
      window_(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL))),
      view_(new_web_view(setup)) {
    gtk_window_set_title(window_, setup.spec.title.c_str());
    gtk_window_set_default_size(window_, setup.spec.width, setup.spec.height);
    if (setup.spec.min_width > 0 || setup.spec.min_height > 0) {
        GdkGeometry geometry{};
        geometry.min_width = setup.spec.min_width;
        geometry.min_height = setup.spec.min_height;
        gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    }
    gtk_window_set_decorated(window_, setup.look.decorations);
    gtk_window_set_resizable(window_, setup.look.resizable);
    if (setup.look.centered) {
        gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
    }
    // The bar above the page is shown only when the web process ended twice in a row.
    auto* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    crash_bar_ = gtk_info_bar_new_with_buttons("Перезагрузить", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_info_bar_set_message_type(GTK_INFO_BAR(crash_bar_), GTK_MESSAGE_ERROR);
    crash_text_ = gtk_label_new(nullptr);
    gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(crash_bar_))),
                      crash_text_);
    // show_crash_bar cleared restoring_, so the button sets it again before the reload; otherwise
    // the finished load would report no page_restored. last_restore_ is left alone and still
    // counts from the last automatic reload.
    g_signal_connect_swapped(crash_bar_, "response", G_CALLBACK(+[](ShellWindow* self) {
                                 gtk_widget_hide(self->crash_bar_);
                                 self->restoring_ = "crashed";
                                 webkit_web_view_reload(self->view_);
                             }),
                             this);
    gtk_box_pack_start(GTK_BOX(column), crash_bar_, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), GTK_WIDGET(view_), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window_), column);
    // Shown one by one, because gtk_widget_show_all on the window would reveal the crash bar too.
    gtk_widget_show(GTK_WIDGET(view_));
    gtk_widget_show(column);

    bridge_ = std::make_unique<PageBridge>(view_, *setup.grant, std::move(setup.bridge_handler));
    manager_.reset(
        WEBKIT_USER_CONTENT_MANAGER(g_object_ref(webkit_web_view_get_user_content_manager(view_))));
    // In the bridge's world, as the bridge's own handler: the door forwards to it.
    webkit_user_content_manager_register_script_message_handler_in_world(
        manager_.get(), "lumoraReady", bridge_world);
    ready_signal_ = GSignalConnection(
        manager_.get(), g_signal_connect(manager_.get(), "script-message-received::lumoraReady",
                                         G_CALLBACK(on_page_ready), this));
    install_navigation_policy(view_, std::move(setup.open_external));
    install_permission_policy(view_);

    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
    g_signal_connect_swapped(window_, "show", G_CALLBACK(+[](ShellWindow* self) {
                                 self->events_.visibility_changed(self->label_);
                             }),
                             this);
    g_signal_connect_swapped(window_, "hide", G_CALLBACK(+[](ShellWindow* self) {
                                 self->events_.visibility_changed(self->label_);
                             }),
                             this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
    g_signal_connect(
        view_, "load-failed",
        G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
            log::lib()->warn("page {} failed to load: {}", uri, error->message);
            return FALSE;
        }),
        nullptr);
    if (resize_edges_) {
        gtk_widget_add_events(GTK_WIDGET(view_), GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK);
        // Connected handlers run before the view's own, so a TRUE from them keeps the event from
        // the page.
        g_signal_connect(view_, "button-press-event", G_CALLBACK(on_edge_press), this);
        g_signal_connect(view_, "motion-notify-event", G_CALLBACK(on_edge_motion), this);
    }
    // Loading comes last, so that the bridge, the policies and the signal handlers are in place
    // when the page starts.
    webkit_web_view_load_uri(view_, setup.url.c_str());
}

ShellWindow::~ShellWindow() {
    // After a close by the window system, on_destroy has already set the flag and window_ no
    // longer points to a live widget. Otherwise the flag is set first, so that on_destroy, run by
    // gtk_widget_destroy, returns at once.
    if (!destroyed_) {
        destroyed_ = true;  // the owner is going: no event back to it
        events_ = {};
        gtk_widget_destroy(GTK_WIDGET(window_));
    }
}

void ShellWindow::show_and_focus() {
    gtk_widget_show(GTK_WIDGET(window_));
    gtk_window_deiconify(window_);
    gtk_window_present(window_);
}

void ShellWindow::hide() {
    gtk_widget_hide(GTK_WIDGET(window_));
}

void ShellWindow::deliver_event(const std::string& script) {
    if (page_ready_) {
        evaluate(script);
        return;
    }
    // With 2048 scripts waiting, the next one pushes out the oldest, so a page that never reports
    // ready cannot grow the queue without end.
    if (waiting_events_.size() >= kept_events)
        waiting_events_.pop_front();
    waiting_events_.push_back(script);
}

void ShellWindow::on_page_ready(WebKitUserContentManager*, JSCValue*, gpointer data) {
    auto& self = *static_cast<ShellWindow*>(data);
    if (self.page_ready_)
        return;
    // Set before the callback, so whatever the owner delivers from inside page_ready is evaluated
    // at once, ahead of the scripts that were waiting.
    self.page_ready_ = true;
    if (self.events_.page_ready)
        self.events_.page_ready(self.label_);
    while (!self.waiting_events_.empty()) {
        self.evaluate(self.waiting_events_.front());
        self.waiting_events_.pop_front();
    }
}

// Returns before the script has run; a failure shows up only in the callback. The length of -1
// means the text is read up to its first NUL. The callback gets no pointer to this object, so it
// does not need the window to outlive the script.
void ShellWindow::evaluate(const std::string& script) {
    webkit_web_view_evaluate_javascript(
        view_, script.c_str(), -1, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer) {
            GErrorSlot error;
            const GObjectPtr<JSCValue> value(webkit_web_view_evaluate_javascript_finish(
                WEBKIT_WEB_VIEW(view), result, error.out()));
            if (error)
                log::lib()->debug("script in the page failed: {}", error.message());
        },
        nullptr);
}

// TRUE stops GTK from destroying the window, while FALSE lets the close go on to on_destroy. An
// unset can_hide_to_tray counts as a no, so the window is minimised.
gboolean ShellWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto& self = *static_cast<ShellWindow*>(data);
    if (!self.hide_on_close_) {
        return FALSE;  // really close
    }
    if (self.events_.can_hide_to_tray && self.events_.can_hide_to_tray()) {
        self.hide();
    } else {
        gtk_window_iconify(self.window_);
    }
    return TRUE;
}

void ShellWindow::on_destroy(GtkWidget*, gpointer data) {
    auto& self = *static_cast<ShellWindow*>(data);
    if (self.destroyed_) {
        return;
    }
    // Set before the callback: if the owner deletes this object there, the destructor sees the
    // flag and leaves the widget alone. Nothing may touch self after the callback.
    self.destroyed_ = true;
    self.page_loaded_ = false;
    if (self.events_.destroyed) {
        self.events_.destroyed(self.label_);  // may delete this object
    }
}

void ShellWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto& self = *static_cast<ShellWindow*>(data);
    if (event == WEBKIT_LOAD_STARTED) {
        self.page_loaded_ = false;
        self.page_ready_ = false;
        if (self.events_.page_left)
            self.events_.page_left(self.label_);
    } else if (event == WEBKIT_LOAD_FINISHED) {
        self.page_loaded_ = true;
        // The exchange empties restoring_ before the callback, so a later ordinary load reports
        // nothing.
        if (auto reason = std::exchange(self.restoring_, std::nullopt);
            reason && self.events_.page_restored)
            self.events_.page_restored(self.label_, *reason);
    }
}

// Reloads the page, or shows the bar when the last automatic reload is too recent. page_left is
// told here and again when the reload starts, so the owner must cope with hearing it twice for one
// restore.
void ShellWindow::on_web_process_terminated(WebKitWebView*,
                                            WebKitWebProcessTerminationReason reason,
                                            gpointer data) {
    auto& self = *static_cast<ShellWindow*>(data);
    if (self.destroyed_)
        return;  // the view goes with its window
    const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED                 ? "crashed"
                      : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory"
                                                                           : "terminated";
    log::lib()->error("the web process of window {} ended ({})", self.label_, why);
    self.page_loaded_ = false;
    self.page_ready_ = false;
    if (self.events_.page_left)
        self.events_.page_left(self.label_);
    const auto now = std::chrono::steady_clock::now();
    // After a reload at 0 s, a process that ends at 12 s gets the bar, and one that ends at 30 s
    // or later is reloaded again. The pause counts from the start of the reload, on a clock that
    // changes to the system time do not move.
    if (self.last_restore_ && now - *self.last_restore_ < restore_pause) {
        self.show_crash_bar(why);
        return;
    }
    self.last_restore_ = now;
    self.restoring_ = why;
    webkit_web_view_reload(self.view_);
}

void ShellWindow::show_crash_bar(const std::string& reason) {
    gtk_label_set_text(GTK_LABEL(crash_text_),
                       reason == "memory" ? "Страница снова превысила предел памяти и остановлена."
                                          : "Страница снова аварийно завершилась.");
    // No reload is under way now, and a reason left here would be reported by the next load,
    // whatever started it.
    restoring_.reset();
    gtk_widget_show_all(crash_bar_);
}

// Finds the border or corner under a point given in the view's coordinates. Corners win over
// sides, because the top and bottom bands look at west and east first. In an 800 by 600 view, (3,
// 3) is the north-west corner, (794, 300) the east side and (793, 300) no edge. A maximised window
// has no edges to drag.
std::optional<GdkWindowEdge> ShellWindow::edge_at(double x, double y) const {
    if (gtk_window_is_maximized(window_)) {
        return std::nullopt;
    }
    int width = gtk_widget_get_allocated_width(GTK_WIDGET(view_));
    int height = gtk_widget_get_allocated_height(GTK_WIDGET(view_));
    bool west = x < edge_band, east = x >= width - edge_band;
    bool north = y < edge_band, south = y >= height - edge_band;
    if (north) {
        return west   ? GDK_WINDOW_EDGE_NORTH_WEST
               : east ? GDK_WINDOW_EDGE_NORTH_EAST
                      : GDK_WINDOW_EDGE_NORTH;
    }
    if (south) {
        return west   ? GDK_WINDOW_EDGE_SOUTH_WEST
               : east ? GDK_WINDOW_EDGE_SOUTH_EAST
                      : GDK_WINDOW_EDGE_SOUTH;
    }
    if (west) {
        return GDK_WINDOW_EDGE_WEST;
    }
    if (east) {
        return GDK_WINDOW_EDGE_EAST;
    }
    return std::nullopt;
}

gboolean ShellWindow::on_edge_press(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto& self = *static_cast<ShellWindow*>(data);
    auto edge = self.edge_at(event->x, event->y);
    // A double click also arrives as an event of its own type, which must not start a second drag.
    // What is refused here goes on to the page.
    if (!edge || event->button != GDK_BUTTON_PRIMARY || event->type != GDK_BUTTON_PRESS) {
        return FALSE;
    }
    gtk_window_begin_resize_drag(self.window_, *edge, static_cast<int>(event->button),
                                 static_cast<int>(event->x_root), static_cast<int>(event->y_root),
                                 event->time);
    return TRUE;
}

gboolean ShellWindow::on_edge_motion(GtkWidget* widget, GdkEventMotion* event, gpointer data) {
    auto& self = *static_cast<ShellWindow*>(data);
    auto edge = self.edge_at(event->x, event->y);
    if (!edge) {
        return FALSE;  // the page sets its own cursor
    }
    // Indexed by GdkWindowEdge, so the order must follow that enum: 0 is north-west, 3 is west and
    // 7 is south-east.
    static constexpr const char* cursors[] = {"nw-resize", "n-resize",  "ne-resize", "w-resize",
                                              "e-resize",  "sw-resize", "s-resize",  "se-resize"};
    auto* display = gtk_widget_get_display(widget);
    const GObjectPtr<GdkCursor> cursor(gdk_cursor_new_from_name(display, cursors[*edge]));
    gdk_window_set_cursor(gtk_widget_get_window(widget), cursor.get());
    return TRUE;
}

}  // namespace lumora
