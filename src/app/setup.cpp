/*
 * Brings the application from its stored data to a visible main window in two halves.
 * read_stored_start opens the database and restores the identity into a StoredStart; finish_setup
 * moves that into AppState and then starts what depends on it. AppState therefore has to be in
 * place before the background threads and the server session.
 */
#include "app/setup.hpp"

#include <algorithm>

#include "app/app.hpp"
#include "app/data_paths.hpp"
#include "app/database_key.hpp"
#include "app/key_store.hpp"
#include "app/search_index_fill.hpp"
#include "app/server_session.hpp"
#include "common/secret.hpp"

namespace lumora {
namespace {

constexpr const char* main_window = "main";

Storage open_database(App& app) {
    const std::string folder =
        resolve_data_folder(app.environment(), app.configuration().identifier());
    const std::string path = database_path(folder);
    // Outside the try block: an error from loading the key leaves as it is, and only a failed open
    // becomes a StartupAbort.
    DatabaseKey key = load_database_key(app.key_ring(), path);
    try {
        Storage storage = Storage::open(path, key);
        secure_wipe(key.data(), key.size());
        return storage;
    } catch (const Error& error) {
        secure_wipe(key.data(), key.size());
        throw StartupAbort(std::string("Cannot open database: ") + error.what());
    }
}

// A setting that is missing or cannot be read counts as no nickname, and read_stored_start then
// restores no identity.
std::string stored_nickname(Storage& storage) {
    try {
        return storage.get_setting("nickname").value_or("");
    } catch (const Error&) {
        return "";
    }
}

void show_main_window(Shell& shell) {
    const auto labels = shell.window_labels();
    if (std::find(labels.begin(), labels.end(), main_window) == labels.end())
        return;
    shell.show_window(main_window);
    shell.focus_window(main_window);
    shell.hide_on_close(main_window);
}

}  // namespace

StoredStart read_stored_start(App& app) {
    StoredStart stored{.storage = open_database(app), .identity = {}, .profile = {}};
    if (std::string nickname = stored_nickname(stored.storage); !nickname.empty()) {
        stored.identity = load_stored_identity(app.key_ring(), app.environment());
        // The profile exists only together with an identity, since its key text is derived from
        // it.
        if (stored.identity)
            stored.profile = Profile{std::move(nickname), stored.identity->public_key_base58()};
    }
    return stored;
}

void finish_setup(const std::shared_ptr<App>& app, StoredStart stored) {
    // Noted before the identity moves into AppState, where start_server_session copies it from.
    const bool restored = stored.identity.has_value();
    app->manage_app_state(std::make_unique<AppState>(
        std::move(stored.identity), std::move(stored.profile), std::move(stored.storage)));

    if (app->hooks().build_tray)
        app->hooks().build_tray(app);

    if (app->hooks().outbox_worker) {
        app->run_in_background(
            [&app = *app](std::stop_token stop) { app.hooks().outbox_worker(app, stop); });
    }
    app->run_in_background(
        [&state = app->app_state()](std::stop_token stop) { fill_search_index(state, stop); });

    if (restored)
        start_server_session(app);

    show_main_window(app->shell());
}

void setup_app(const std::shared_ptr<App>& app) {
    finish_setup(app, read_stored_start(*app));
}

}  // namespace lumora
