/*
 * Stands in for the desktop: events, icons, tooltips and alerts are appended to lists under one
 * mutex, and the readers return copies, so a test can look while other threads go on calling. The
 * lists are never cleared, so a reader sees the whole run so far. Window queries get fixed
 * answers: one window, "main", and visible whatever label is asked for.
 */
#pragma once

#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "app/shell.hpp"

namespace lumora::testing {

// A Shell that records the events and the tray's icon and tooltip, which is all
// the messaging commands reach of the desktop; everything else does nothing.
class CommandTestShell final : public Shell {
  public:
    struct Event {
        std::string name;
        nlohmann::json payload;
        bool operator==(const Event&) const = default;
    };
    struct TrayState {
        TrayIcon icon;
        std::string tooltip;
        bool operator==(const TrayState&) const = default;
    };

    void emit(const std::string& event, const nlohmann::json& payload) override {
        std::lock_guard lock(mutex_);
        events_.push_back({event, payload});
    }
    void set_tray_icon(TrayIcon icon) override {
        std::lock_guard lock(mutex_);
        icons_.push_back(icon);
    }
    void set_tray_tooltip(const std::string& text) override {
        std::lock_guard lock(mutex_);
        tooltips_.push_back(text);
    }

    void show_alert(const std::string& title, const std::string& text) override {
        std::lock_guard lock(mutex_);
        alerts_.push_back(title + ": " + text);
    }

    std::vector<Event> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    // Every alert shown, as "title: text".
    std::vector<std::string> alerts() const {
        std::lock_guard lock(mutex_);
        return alerts_;
    }
    // Every icon set so far, each paired with the tooltip set after it.
    std::vector<TrayState> tray_updates() const {
        // Pairs by position, so it is right only when each icon is followed by one tooltip. Two
        // icons and the single tooltip "x" give the first icon with "x" and the second with
        // "(none)"; tooltips beyond the last icon are left out.
        std::lock_guard lock(mutex_);
        std::vector<TrayState> updates;
        for (std::size_t i = 0; i < icons_.size(); ++i)
            updates.push_back({icons_[i], i < tooltips_.size() ? tooltips_[i] : "(none)"});
        return updates;
    }

    void eval_script(const std::string&, const std::string&) override {}
    void create_tray(const std::vector<TrayMenuItem>&, std::function<void(const std::string&)>,
                     std::function<void()>) override {}
    std::vector<std::string> window_labels() override { return {"main"}; }
    void show_window(const std::string&) override {}
    void hide_window(const std::string&) override {}
    void focus_window(const std::string&) override {}
    std::optional<bool> window_visible(const std::string&) override { return true; }
    void hide_on_close(const std::string&) override {}
    // The callback is dropped without being called, so code that waits for it hears nothing.
    void open_window(const WindowSpec&, std::function<void(std::optional<std::string>)>) override {}
    void exit(int) override {}
    // Returns at once and calls neither function.
    void run_event_loop(std::function<void()>, std::function<void(Invocation)>) override {}
    // Runs both on the calling thread, one after the other, so the work and its follow-up are
    // finished when this returns. If the work throws, done() is not run.
    void run_off_main_loop(std::function<void()> work, std::function<void()> done) override {
        work();
        done();
    }

  private:
    // Mutable so that the const readers can lock it.
    mutable std::mutex mutex_;
    std::vector<Event> events_;
    std::vector<TrayIcon> icons_;
    std::vector<std::string> tooltips_;
    std::vector<std::string> alerts_;
};

}  // namespace lumora::testing
