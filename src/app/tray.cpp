/*
 * Connects the desktop's tray icon with the main window and its page. build_tray hands the shell
 * two callbacks, which lead menu choices and left clicks to their handlers as long as the App
 * exists. The handlers show or hide the window, end the process, or tell the page something twice:
 * by a script in the main window and by an event to the windows. The icon and the tooltip are
 * single values in the shell, so the unread badge and the update command overwrite each other's
 * tooltip.
 */
#include "app/tray.hpp"

#include <array>
#include <chrono>
#include <string_view>

#include "app/app.hpp"
#include "app/ui_event_payloads.hpp"
#include "app/windows.hpp"

namespace lumora {
namespace {

using namespace std::chrono_literals;

constexpr const char* main_window = "main";

struct StatusItem {
    std::string_view id;
    std::string_view status;
};

// Menu ids and the status words the page gets for them. An id here has to match one in tray_menu,
// or choosing that item does nothing.
constexpr std::array<StatusItem, 5> status_items{{{"status_online", "online"},
                                                  {"status_away", "away"},
                                                  {"status_na", "na"},
                                                  {"status_dnd", "dnd"},
                                                  {"status_invis", "invisible"}}};

// The shell keeps these callbacks; a weak handle keeps it from owning the App
// that owns it.
template <typename F>
auto with_app(const std::shared_ptr<App>& app, F action) {
    return [weak = std::weak_ptr<App>(app), action](auto&&... args) {
        // The lock holds the App for the length of the action; once the App is gone, the callback
        // does nothing.
        if (auto app = weak.lock()) {
            action(app, args...);
        }
    };
}

}  // namespace

std::vector<TrayMenuItem> tray_menu() {
    return {{"open", "Открыть Lumora"},
            {},
            {"status_online", "🟢 В сети"},
            {"status_away", "🟡 Отошёл"},
            {"status_na", "🟣 Недоступен"},
            {"status_dnd", "🔴 Не беспокоить"},
            {"status_invis", "⚫ Невидимка"},
            {},
            {"settings", "⚙ Настройки"},
            {},
            {"quit", "✕ Выход"}};
}

void build_tray(const std::shared_ptr<App>& app) {
    auto& shell = app->shell();
    shell.create_tray(
        tray_menu(),
        with_app(app, [](const std::shared_ptr<App>& app,
                         const std::string& id) { handle_tray_menu(app, id); }),
        with_app(app, [](const std::shared_ptr<App>& app) { handle_tray_left_click(app); }));
    shell.set_tray_icon(TrayIcon::plain);
    shell.set_tray_tooltip("Lumora");
}

void handle_tray_menu(const std::shared_ptr<App>& app, const std::string& item_id) {
    if (item_id == "open") {
        show_main_window(*app);
    } else if (item_id == "quit") {
        app->shell().exit(0);
    } else if (item_id == "settings") {
        show_main_window(*app);
        app->runtime().spawn("tray settings", open_settings_from_tray(app));
    } else {
        for (const auto& item : status_items) {
            if (item.id == item_id) {
                const std::string status(item.status);
                // The script calls the function only if the page has defined it. The quoted word
                // comes from status_items, not from the shell's id: "status_invis" gives
                // 'invisible'.
                eval_in_main_window(*app,
                                    "window.__trayStatus && window.__trayStatus('" + status + "')");
                emit_to_ui(*app, page_events::tray_status_change, status);
            }
        }
    }
}

void handle_tray_left_click(const std::shared_ptr<App>& app) {
    auto& shell = app->shell();
    auto visible = shell.window_visible(main_window);
    auto labels = shell.window_labels();
    if (std::find(labels.begin(), labels.end(), main_window) == labels.end()) {
        // A missing window cannot be shown by label, so this case goes through show_main_window
        // instead of the shell.
        show_main_window(*app);
    } else if (visible == true) {
        // An unreadable visibility is an empty optional, which is not equal to true, so the window
        // is then shown and not hidden.
        shell.hide_window(main_window);
    } else {
        shell.show_window(main_window);
        shell.focus_window(main_window);
    }
}

// The App is taken by value because the coroutine goes on after its caller has returned.
boost::asio::awaitable<void> open_settings_from_tray(std::shared_ptr<App> app) {
    co_await app->sleeper().async_sleep(200ms);
    eval_in_main_window(*app, "window.__trayNavigate && window.__trayNavigate('settings')");
    emit_to_ui(*app, page_events::navigate, std::string("settings"));
}

void update_tray_badge(App& app, std::uint32_t unread) {
    auto& shell = app.shell();
    // 3 unread give the badge icon and "Lumora — 3 непрочитанных"; 0 gives the plain icon and a
    // tooltip without a count.
    shell.set_tray_icon(unread != 0 ? TrayIcon::badge : TrayIcon::plain);
    shell.set_tray_tooltip(unread != 0 ? "Lumora — " + std::to_string(unread) + " непрочитанных"
                                       : "Lumora Messenger");
}

void eval_in_main_window(App& app, const std::string& script) {
    app.shell().eval_script(main_window, script);
}

void register_tray_commands(CommandHandlers& handlers) {
    handlers.add_sync("set_tray_update_badge", [](const std::shared_ptr<App>& app,
                                                  const CommandArgs& args) {
        // An empty version gives the tooltip without a number but is still sent to the page; "1.2"
        // gives "⬆ Доступно обновление v1.2!". The command answers null.
        auto version = args.text("version");
        app->shell().set_tray_tooltip(version.empty() ? "⬆ Доступно обновление!"
                                                      : "⬆ Доступно обновление v" + version + "!");
        emit_to_ui(*app, page_events::update_available_tray, version);
        return nlohmann::ordered_json(nullptr);
    });
}

}  // namespace lumora
