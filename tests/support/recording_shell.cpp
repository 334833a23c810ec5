/*
 * Stands in for a desktop shell in tests by turning calls into entries in lists and a map of
 * window labels to visibility, which accessors hand back as copies. run_event_loop stores the
 * dispatcher before it runs setup, so dispatch works from then on and throws before. The tray
 * simulators likewise need create_tray first. One non-recursive mutex guards the recorded state,
 * so the tray and invocation handlers are copied out under it and run after its release, which
 * lets them call back into the shell.
 */
#include "support/recording_shell.hpp"

#include <exception>
#include <stdexcept>
#include <thread>

namespace lumora::testing {

RecordingShell::RecordingShell(std::vector<std::string> configured_windows) {
    // The windows start hidden. A label given twice makes one entry, since the map is keyed by
    // label.
    for (const auto& label : configured_windows)
        windows_[label] = false;
}

void RecordingShell::emit(const std::string& event, const nlohmann::json& payload) {
    std::unique_lock lock(mutex_);
    // Without a poster the event is recorded before emit returns, on the calling thread. With one,
    // it shows up in events() only once the posted function has run.
    if (!post_event_) {
        events_.push_back({event, payload});
        return;
    }
    auto post = post_event_;
    // The lock must go before post is called: a poster that runs its function at once, on this
    // thread, would otherwise block on the same mutex in the lambda below.
    lock.unlock();
    // Event and payload are captured by copy because the caller's references may be gone when the
    // function runs. The shell is captured by pointer, so it must outlive whatever is still
    // queued.
    post([this, event, payload] {
        std::lock_guard delivered(mutex_);
        events_.push_back({event, payload});
    });
}

void RecordingShell::deliver_events_through(std::function<void(std::function<void()>)> post) {
    std::lock_guard lock(mutex_);
    post_event_ = std::move(post);
}

void RecordingShell::eval_script(const std::string& window_label, const std::string& script) {
    std::lock_guard lock(mutex_);
    scripts_.push_back({window_label, script});
}

void RecordingShell::create_tray(const std::vector<TrayMenuItem>& menu,
                                 std::function<void(const std::string& item_id)> on_menu_item,
                                 std::function<void()> on_left_click) {
    std::lock_guard lock(mutex_);
    tray_menu_ = menu;
    on_menu_item_ = std::move(on_menu_item);
    on_left_click_ = std::move(on_left_click);
}

void RecordingShell::set_tray_icon(TrayIcon icon) {
    std::lock_guard lock(mutex_);
    tray_icon_ = icon;
}

void RecordingShell::set_tray_tooltip(const std::string& text) {
    std::lock_guard lock(mutex_);
    tray_tooltip_ = text;
}

void RecordingShell::refuse_new_windows(std::string text) {
    std::lock_guard lock(mutex_);
    open_window_failure_ = std::move(text);
}

std::vector<std::string> RecordingShell::window_labels() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> labels;
    // The labels come in the map's sorted order, not in order of opening, and hidden windows are
    // included.
    for (const auto& [label, visible] : windows_)
        labels.push_back(label);
    return labels;
}

void RecordingShell::show_window(const std::string& label) {
    std::lock_guard lock(mutex_);
    // The call is recorded even for an unknown label, but no window is created for it:
    // window_visible still answers nullopt afterwards.
    window_calls_.push_back("show " + label);
    if (auto it = windows_.find(label); it != windows_.end())
        it->second = true;
}

void RecordingShell::hide_window(const std::string& label) {
    std::lock_guard lock(mutex_);
    window_calls_.push_back("hide " + label);
    if (auto it = windows_.find(label); it != windows_.end())
        it->second = false;
}

void RecordingShell::focus_window(const std::string& label) {
    std::lock_guard lock(mutex_);
    // Focus is only recorded; it does not make a hidden window visible.
    window_calls_.push_back("focus " + label);
}

std::optional<bool> RecordingShell::window_visible(const std::string& label) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end())
        return std::nullopt;
    return it->second;
}

void RecordingShell::hide_on_close(const std::string& label) {
    std::lock_guard lock(mutex_);
    window_calls_.push_back("hide_on_close " + label);
    // The label need not name a window yet. It stays in the set, so a window opened later under it
    // is also hidden on a close request.
    hidden_on_close_.insert(label);
}

void RecordingShell::open_window(const WindowSpec& spec,
                                 std::function<void(std::optional<std::string> error)> done) {
    std::optional<std::string> failure;
    {
        std::lock_guard lock(mutex_);
        // Recorded before the outcome is known, so refused attempts appear in window_calls() too.
        window_calls_.push_back("open " + spec.label);
        // As the shell does: an existing window of the label is brought forward.
        failure = windows_.contains(spec.label) ? std::nullopt : open_window_failure_;
        // Success makes the window visible whether it is new or was hidden. After a refusal the
        // map is unchanged, so the label stays unknown.
        if (!failure)
            windows_[spec.label] = true;
    }
    // Runs before open_window returns, on the caller's thread and outside the lock, so the
    // callback may use the shell, for instance to show the window it just opened.
    done(failure);
}

void RecordingShell::exit(int code) {
    std::lock_guard lock(mutex_);
    // Only the code is kept, the latest one winning; a running session is not interrupted.
    exit_code_ = code;
}

void RecordingShell::run_event_loop(std::function<void()> setup,
                                    std::function<void(Invocation)> dispatch) {
    {
        std::lock_guard lock(mutex_);
        // Thrown before the dispatcher is stored and before setup runs, so after this failure
        // dispatch still throws as if the loop had never started.
        if (window_failure_)
            throw WindowCreationError(*window_failure_);
        dispatch_ = std::move(dispatch);
    }
    // Runs without the lock because setup calls shell methods that take it. The session is looked
    // at only afterwards, so setup itself may still install one with while_running.
    setup();
    if (session_)
        session_();
}

// Blocks the caller until the work has ended. The immediate join is what allows the thread to use
// work and failure by reference.
void RecordingShell::run_off_main_loop(std::function<void()> work, std::function<void()> done) {
    std::exception_ptr failure;
    std::thread([&] {
        try {
            work();
        } catch (...) {
            // An exception leaving the thread's function would terminate the process, so it is
            // carried over and rethrown on the calling thread. In that case done is not called.
            failure = std::current_exception();
        }
    }).join();
    if (failure)
        std::rethrow_exception(failure);
    done();
}

void RecordingShell::while_running(std::function<void()> session) {
    std::lock_guard lock(mutex_);
    session_ = std::move(session);
}

void RecordingShell::fail_window_creation(std::string text) {
    std::lock_guard lock(mutex_);
    window_failure_ = std::move(text);
}

// Not recorded in window_calls(), which holds what the program asked for. A label without a window
// is ignored.
void RecordingShell::request_close(const std::string& label) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end())
        return;
    if (hidden_on_close_.count(label)) {
        it->second = false;
    } else {
        // Once erased, the window is gone rather than hidden: window_visible answers nullopt
        // instead of false, and open_window under this label can be refused again.
        windows_.erase(it);
    }
}

void RecordingShell::dispatch(Invocation invocation) {
    std::function<void(Invocation)> dispatch;
    {
        std::lock_guard lock(mutex_);
        dispatch = dispatch_;
    }
    if (!dispatch)
        throw std::logic_error("the event loop has not started");
    // The handler runs on the test's own thread, outside the lock, so it can emit events or open
    // windows while it serves the invocation.
    dispatch(std::move(invocation));
}

std::vector<RecordingShell::Event> RecordingShell::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<RecordingShell::Script> RecordingShell::scripts() const {
    std::lock_guard lock(mutex_);
    return scripts_;
}

std::vector<std::string> RecordingShell::window_calls() const {
    std::lock_guard lock(mutex_);
    return window_calls_;
}

std::vector<TrayMenuItem> RecordingShell::tray_menu() const {
    std::lock_guard lock(mutex_);
    return tray_menu_;
}

std::optional<TrayIcon> RecordingShell::tray_icon() const {
    std::lock_guard lock(mutex_);
    return tray_icon_;
}

std::optional<std::string> RecordingShell::tray_tooltip() const {
    std::lock_guard lock(mutex_);
    return tray_tooltip_;
}

// The id goes to the handler as given, without a check that the menu has such an item.
void RecordingShell::choose_tray_item(const std::string& item_id) {
    std::function<void(const std::string&)> handler;
    {
        std::lock_guard lock(mutex_);
        handler = on_menu_item_;
    }
    if (!handler)
        throw std::logic_error("no tray was created");
    handler(item_id);
}

void RecordingShell::click_tray_icon() {
    std::function<void()> handler;
    {
        std::lock_guard lock(mutex_);
        handler = on_left_click_;
    }
    if (!handler)
        throw std::logic_error("no tray was created");
    handler();
}

std::optional<int> RecordingShell::exit_code() const {
    std::lock_guard lock(mutex_);
    return exit_code_;
}

void RecordingShell::show_alert(const std::string& title, const std::string& text) {
    std::lock_guard lock(mutex_);
    alerts_.push_back(title + ": " + text);
}

std::vector<std::string> RecordingShell::alerts() const {
    std::lock_guard lock(mutex_);
    return alerts_;
}

void RecordingShell::show_startup_failure(const std::string& text) {
    std::lock_guard lock(mutex_);
    startup_failures_.push_back(text);
}

std::vector<std::string> RecordingShell::startup_failures() const {
    std::lock_guard lock(mutex_);
    return startup_failures_;
}

}  // namespace lumora::testing
