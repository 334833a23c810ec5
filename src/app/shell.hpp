#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/invocation.hpp"
#include "common/error.hpp"
#include "common/file_system.hpp"

namespace lumora {

// The configured windows could not be created when the event loop started.
class WindowCreationError : public Error {
  public:
    using Error::Error;
};

enum class TrayIcon { plain, badge };

struct TrayMenuItem {
    std::string id;  // empty for a separator
    std::string label;
};

struct WindowSpec {
    std::string label;  // "chat-7"
    std::string page;   // "index.html?chat=7"
    std::string title;
    int width = 0, height = 0;  // inner size, logical pixels
    int min_width = 0, min_height = 0;
};

// A live stream the page reads from the application's scheme: the read end of a
// local socket and the type of what comes through it.
struct PageStream {
    FileDescriptor stream;
    std::string content_type;
};
// The stream at a path under a route's prefix ("<peer>/<track>" under "media/");
// nothing when there is none.
using PageStreamOpener = std::function<std::optional<PageStream>(const std::string& path)>;

// What the core needs of the desktop. The GTK implementation lives in src/shell;
// tests use a recording one. Every method may be called from any thread: the
// shell carries the work out on its main loop and never makes the caller wait.
// Windows that are gone, or whose page has not loaded, are skipped silently.
class Shell {
  public:
    virtual ~Shell() = default;

    // Events to the page of every window.
    virtual void emit(const std::string& event, const nlohmann::json& payload) = 0;
    // Evaluates a script in the page of one window; errors are ignored.
    virtual void eval_script(const std::string& window_label, const std::string& script) = 0;

    // The tray icon "main-tray": built once with its menu; the handler gets the
    // id of every chosen item, and `on_left_click` every left-button release on
    // the icon where the desktop reports clicks. Throws lumora::Error on failure.
    virtual void create_tray(const std::vector<TrayMenuItem>& menu,
                             std::function<void(const std::string& item_id)> on_menu_item,
                             std::function<void()> on_left_click) = 0;
    virtual void set_tray_icon(TrayIcon icon) = 0;
    virtual void set_tray_tooltip(const std::string& text) = 0;

    // Windows, by label ("main", "chat-7").
    virtual std::vector<std::string> window_labels() = 0;
    virtual void show_window(const std::string& label) = 0;
    virtual void hide_window(const std::string& label) = 0;
    virtual void focus_window(const std::string& label) = 0;
    // Nothing when the window is missing or its visibility cannot be read.
    virtual std::optional<bool> window_visible(const std::string& label) = 0;
    // A close request on the window hides it instead.
    virtual void hide_on_close(const std::string& label) = 0;
    // Creates the window, or shows and focuses the one of that label that exists
    // by then; `done` gets nothing on success, else the window system's message.
    // `done` may run on the shell's main loop.
    virtual void open_window(const WindowSpec& spec,
                             std::function<void(std::optional<std::string> error)> done) = 0;

    // Serves the opener's streams under "<scheme>://localhost/<prefix>" to the
    // application's own pages. A shell without a page scheme serves nothing.
    virtual void serve_page_streams(const std::string& prefix, PageStreamOpener opener) {
        (void)prefix;
        (void)opener;
    }
    // Tells the listener, on the main thread, the label of every window whose page
    // went away: reloaded, navigated elsewhere or closed with its window.
    virtual void watch_pages_left(std::function<void(const std::string& window_label)> listener) {
        (void)listener;
    }
    // Whether WebKitWebDriver drives the windows (the program's --automation).
    virtual bool driven_by_automation() const { return false; }

    // Ends the process with the exit code.
    virtual void exit(int code) = 0;

    // Tells the user of a fault that needs them (a full disk), in a native dialog
    // that does not wait for an answer. A shell without a desktop tells nobody.
    virtual void show_alert(const std::string& title, const std::string& text) {
        (void)title;
        (void)text;
    }
    // Tells the user why the program could not start, in a native dialog, and
    // returns once it is closed; called after the event loop ended, so that a
    // program started from the menu does not just vanish.
    virtual void show_startup_failure(const std::string& text) { (void)text; }

    // Installs the update bundle that the shell's updater downloaded and verified
    // into "{home}/.local/bin" and answers its path, for a running bundle the user
    // cannot replace. Throws lumora::Error; a shell without an updater has none.
    virtual std::string install_downloaded_update(const std::string& home) {
        (void)home;
        throw Error("Скачанный файл обновления не найден");
    }

    // Runs `work` on a thread of its own, then `done` on the main loop, for slow
    // start-up work (the key ring, the database) that must not hold the loop while
    // the page loads. What `done` throws ends the loop and leaves run_event_loop,
    // as a failed setup does.
    virtual void run_off_main_loop(std::function<void()> work, std::function<void()> done) = 0;

    // Runs the desktop's event loop on the calling (main) thread until the
    // process ends. When the loop is ready the shell creates the configured
    // windows ("main" among them), then calls `setup` once on the main thread;
    // from then on it hands every command invocation of every window's page to
    // `dispatch` on the main thread, one at a time, and answers nothing itself.
    // Throws WindowCreationError when the configured windows cannot be created;
    // when `setup` (or a `done` of run_off_main_loop) throws, the loop ends and the
    // same exception leaves this call.
    virtual void run_event_loop(std::function<void()> setup,
                                std::function<void(Invocation)> dispatch) = 0;
};

}  // namespace lumora
