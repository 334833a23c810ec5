#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/glib_handles.hpp"
#include "app/shell.hpp"
#include "config/app_config.hpp"
#include "shell/color_scheme_portal.hpp"
#include "shell/desktop_notifier.hpp"
#include "shell/downloads.hpp"
#include "shell/page_bridge.hpp"
#include "shell/page_stream_routes.hpp"
#include "shell/shell_window.hpp"
#include "shell/standing_events.hpp"
#include "shell/tray_indicator.hpp"
#include "shell/updater_operations.hpp"

namespace lumora {

struct ShellOptions {
    // Lets WebKitWebDriver drive the windows (the program's --automation).
    bool automation = false;
    // The program's command line, for the process's restart.
    std::vector<std::string> command_line;
};

// The desktop shell on GTK 3 and WebKitGTK: one web context shared by every
// window (one native side, one local storage), the application's URI scheme, the
// page bridge, notifications, URL opening and the tray. Every Shell method posts
// its work to the main loop.
class GtkShell final : public Shell {
  public:
    GtkShell(AppConfig config, ShellOptions options);
    GtkShell(const GtkShell&) = delete;
    GtkShell& operator=(const GtkShell&) = delete;
    ~GtkShell() override;

    // The first start of the program in a session creates the configured windows
    // and runs `setup`, then serves the pages' commands through `dispatch`; a later
    // start raises this one's main window and returns. What `setup` throws ends the
    // loop and leaves this call. `--version` and `--help` are answered by the
    // starting process itself, before any window or bus name. Addresses on the
    // command line (or from the desktop's Open) that are invitation links go to
    // the main window's page, kept until the page listens.
    void run_event_loop(std::function<void()> setup,
                        std::function<void(Invocation)> dispatch) override;
    void run_off_main_loop(std::function<void()> work, std::function<void()> done) override;

    void emit(const std::string& event, const nlohmann::json& payload) override;
    void eval_script(const std::string& window_label, const std::string& script) override;
    void create_tray(const std::vector<TrayMenuItem>& menu,
                     std::function<void(const std::string& item_id)> on_menu_item,
                     std::function<void()> on_left_click) override;
    void set_tray_icon(TrayIcon icon) override;
    void set_tray_tooltip(const std::string& text) override;
    std::vector<std::string> window_labels() override;
    void show_window(const std::string& label) override;
    void hide_window(const std::string& label) override;
    void focus_window(const std::string& label) override;
    std::optional<bool> window_visible(const std::string& label) override;
    void hide_on_close(const std::string& label) override;
    void open_window(const WindowSpec& spec,
                     std::function<void(std::optional<std::string> error)> done) override;
    void exit(int code) override;
    void show_alert(const std::string& title, const std::string& text) override;
    // Not under automation: a dialog would wait for a click no driver gives.
    void show_startup_failure(const std::string& text) override;
    std::string install_downloaded_update(const std::string& home) override;
    void serve_page_streams(const std::string& prefix, PageStreamOpener opener) override;
    void watch_pages_left(std::function<void(const std::string& window_label)> listener) override;
    bool driven_by_automation() const override { return options_.automation; }

  private:
    static void on_activate(GApplication*, gpointer self);
    static gint on_local_options(GApplication*, GVariantDict* options, gpointer self);
    static void on_open(GApplication*, GFile** files, gint count, const gchar* hint, gpointer self);
    // The first activation or open in this process starts the program.
    void start_once();
    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                      gpointer self);
    void start();
    // Runs a start-up step on the main loop; what it throws ends the loop.
    void run_start_step(const std::function<void()>& step);
    void create_window(const WindowSpec& spec, const WindowLook& look, bool visible);
    void handle_invocation(const std::string& label, BridgeInvocation invocation);
    void update_snapshot(const std::string& label);
    void forget_window(const std::string& label);
    void tell_page_left(const std::string& label);
    void restart_process();
    // Raises the main window, on the chat when the tag is a chat's.
    void open_from_notification(const std::string& tag);
    ShellWindow* find_window(const std::string& label);
    // Runs `work` on the main loop with the window, when it still exists.
    void with_window(const std::string& label, std::function<void(ShellWindow&)> work);

    AppConfig config_;
    ShellOptions options_;
    DesktopNotifier notifier_;
    std::shared_ptr<Updater> updater_;
    std::unique_ptr<UpdaterOperations> updater_operations_;
    std::function<void()> setup_;
    std::function<void(Invocation)> dispatch_;
    std::exception_ptr setup_failure_;
    std::optional<int> exit_code_;
    bool started_ = false;

    // Main loop only.
    GObjectPtr<GtkApplication> application_;
    // Declared before the context, whose downloads report to it.
    DownloadReport download_report_;
    GObjectPtr<WebKitWebContext> context_;
    std::map<std::string, std::unique_ptr<ShellWindow>> windows_;
    StandingEvents standing_events_;
    std::unique_ptr<ColorSchemePortal> color_scheme_;
    std::vector<std::function<void(const std::string&)>> page_left_listeners_;
    // Shared with the scheme handler, which reads it on the main loop.
    std::shared_ptr<PageStreamRoutes> page_streams_ = std::make_shared<PageStreamRoutes>();
    // The tray: the menu asked for, and its indicator while a tray host runs.
    struct TrayRequest {
        std::vector<TrayMenuItem> menu;
        std::function<void(const std::string&)> on_menu_item;
    };
    void show_tray();
    std::optional<TrayRequest> tray_request_;
    std::unique_ptr<TrayIndicator> tray_;
    TrayIcon tray_icon_ = TrayIcon::plain;
    std::optional<std::string> tray_tooltip_;
    using BusNameWatch = GOwnedId<g_bus_unwatch_name>;
    BusNameWatch tray_host_watch_;
    bool tray_shown_ = false;

    // What other threads may read at once: each window's visibility.
    std::mutex snapshot_mutex_;
    std::map<std::string, bool> visibility_;
};

}  // namespace lumora
