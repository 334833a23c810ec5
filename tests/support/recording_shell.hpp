#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/shell.hpp"

namespace lumora::testing {

// A Shell that records every call, for tests. Its windows are labels with a
// visibility flag, the configured ones there from the start (hidden); its event
// loop only runs `setup`, after which the test hands invocations to `dispatch`.
class RecordingShell final : public Shell {
  public:
    struct Event {
        std::string name;
        nlohmann::json payload;
    };
    struct Script {
        std::string window;
        std::string script;
    };

    // The windows the configuration creates when the loop starts.
    explicit RecordingShell(std::vector<std::string> configured_windows = {"main"});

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
    void show_startup_failure(const std::string& text) override;
    void run_event_loop(std::function<void()> setup,
                        std::function<void(Invocation)> dispatch) override;
    // `work` on a thread of its own, as on the desktop, and `done` as soon as it
    // has ended, on the calling thread.
    void run_off_main_loop(std::function<void()> work, std::function<void()> done) override;

    // From now on each event is recorded where `post` runs it (a benchmark's
    // main loop), as the desktop's shell delivers events on its loop.
    void deliver_events_through(std::function<void(std::function<void()>)> post);
    // Makes run_event_loop fail to create the windows with this text.
    void fail_window_creation(std::string text);
    // What the event loop does after setup, before it ends: the test's session.
    void while_running(std::function<void()> session);
    // A close request on the window, as the user's click makes it: hidden when
    // hide_on_close was set for it, otherwise closed.
    void request_close(const std::string& label);
    // Hands an invocation to the dispatcher that run_event_loop received.
    void dispatch(Invocation invocation);

    std::vector<Event> events() const;
    std::vector<Script> scripts() const;
    // "show main", "focus main", "hide main", "hide_on_close main", "open chat-7": in order.
    std::vector<std::string> window_calls() const;
    std::vector<TrayMenuItem> tray_menu() const;
    // The tray's icon and tooltip as last set; nothing before they are set.
    std::optional<TrayIcon> tray_icon() const;
    std::optional<std::string> tray_tooltip() const;
    // Makes open_window fail with this text, as a window system that refuses.
    void refuse_new_windows(std::string text);
    // The user's choice of a tray menu item and a left click on the icon.
    void choose_tray_item(const std::string& item_id);
    void click_tray_icon();
    std::optional<int> exit_code() const;
    // Every alert shown, as "title: text", in order.
    std::vector<std::string> alerts() const;
    // The texts of the start-up failure dialogs shown, in order.
    std::vector<std::string> startup_failures() const;

  private:
    mutable std::mutex mutex_;
    std::optional<std::string> window_failure_;
    std::map<std::string, bool> windows_;  // label -> visible
    std::set<std::string> hidden_on_close_;
    std::vector<Event> events_;
    std::vector<Script> scripts_;
    std::vector<std::string> window_calls_;
    std::vector<TrayMenuItem> tray_menu_;
    std::optional<std::string> open_window_failure_;
    std::optional<TrayIcon> tray_icon_;
    std::optional<std::string> tray_tooltip_;
    std::function<void(const std::string&)> on_menu_item_;
    std::function<void()> on_left_click_;
    std::optional<int> exit_code_;
    std::vector<std::string> alerts_;
    std::vector<std::string> startup_failures_;
    std::function<void(Invocation)> dispatch_;
    std::function<void()> session_;
    std::function<void(std::function<void()>)> post_event_;
};

}  // namespace lumora::testing
