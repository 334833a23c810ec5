/*
 * Gives session tests a user with its own app, whose hooks build real server clients for a given
 * address. The app asks the hook for a client when one is needed, so address and adjustments are
 * stored in the hook and not applied up front. Log-in and socket work runs on the app's runtime;
 * tests start it, then poll events or the client's reference count until it has settled.
 */
#include "support/session_fixture.hpp"

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <chrono>
#include <thread>

#include "app/identity_commands.hpp"
#include "server/contact_request_commands.hpp"
#include "server/email_sign_in_commands.hpp"
#include "server/session_commands.hpp"
#include "server/session_task.hpp"

namespace lumora::testing {
namespace {

constexpr auto patience = std::chrono::seconds(10);
constexpr auto poll_step = std::chrono::milliseconds(2);

std::string tls_file(const char* name) {
    return std::string(LUMORA_TEST_TLS_DIR) + "/" + name;
}

TestAppOptions app_options(ServiceAddress service,
                           std::function<void(ServerClientOptions&)> adjust_client,
                           FrameHandlers frames) {
    TestAppOptions options;
    options.frames = std::move(frames);
    register_identity_commands(options.commands);
    register_session_commands(options.commands);
    register_contact_request_commands(options.commands);
    register_email_sign_in_commands(options.commands);
    // Both values are moved into the closure because it outlives this call. It may run more than
    // once, and each run builds a new client from the same address and applies the adjustment
    // again.
    options.hooks.create_server_client = [service = std::move(service),
                                          adjust = std::move(adjust_client)] {
        ServerClientOptions client;
        client.rest_base = service.rest_base;
        client.websocket_url = service.websocket_url;
        client.timeout = std::chrono::seconds(10);
        // Runs after the defaults are set, so a test can override the addresses and the time-out
        // as well as add to them.
        if (adjust)
            adjust(client);
        return std::make_shared<ServerClient>(std::move(client));
    };
    options.hooks.end_server_session = forget_server_session;
    return options;
}

}  // namespace

devserver::DevServerOptions dev_server_options(bool tls) {
    std::optional<devserver::TlsFiles> files;
    if (tls)
        files = devserver::TlsFiles{tls_file("server_cert.pem"), tls_file("server_key.pem")};
    return devserver::DevServerOptions{.port = 0,
                                       .tls = files,
                                       .http_control = false,
                                       .ping_interval = std::chrono::milliseconds(0),
                                       .clock_start = 1'700'000'000};
}

std::string test_ca_file() {
    return tls_file("test_ca.pem");
}

// Returns false once the time is up and does not fail the test itself, so callers have to check
// the result.
bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(poll_step);
    }
    return true;
}

SessionUser::SessionUser(devserver::DevServer& server, Options options)
    : SessionUser(ServiceAddress{server.rest_base(), server.websocket_url()}, std::move(options)) {}

// identity_ is declared before app_ and so is set first. The options are moved out piece by piece;
// the nickname is left untouched because the body still reads it.
SessionUser::SessionUser(ServiceAddress service, Options options)
    : identity_(options.identity ? std::move(*options.identity) : Identity::generate()),
      app_(app_options(std::move(service), std::move(options.adjust_client),
                       std::move(options.frames))) {
    app_.register_state(identity_, Profile{options.nickname, public_key()});
    // The nickname goes into storage as well as into the profile, so code that reads the setting
    // finds the same name.
    app_.app->app_state().storage.lock()->set_setting("nickname", options.nickname);
}

std::shared_ptr<ServerClient> SessionUser::client() {
    return ensure_server_client(*app_.app);
}

std::vector<std::string> SessionUser::event_names() const {
    std::vector<std::string> names;
    for (const auto& event : events())
        names.push_back(event.name);
    return names;
}

// Counts from the first event recorded, not from this call: with a count of 2, one earlier event
// and one new one are enough. More than `count` also passes, and 0 returns at once.
bool SessionUser::wait_for_event(const std::string& name, std::size_t count) const {
    return eventually([&] {
        const auto names = event_names();
        return static_cast<std::size_t>(std::count(names.begin(), names.end(), name)) >= count;
    });
}

nlohmann::json SessionUser::status() {
    // Going through text yields a plain nlohmann::json whatever key ordering the answer's own JSON
    // type keeps.
    return nlohmann::json::parse(app_.call("server_status").value.dump());
}

std::optional<std::string> SessionUser::setting(const std::string& key) {
    return app_.app->app_state().storage.lock()->get_setting(key);
}

std::future<void> SessionUser::start_login_task() {
    // client() is evaluated here on the calling thread, so the slot is filled before the task is
    // spawned. An exception that escapes the task is kept in the future and rethrown by get().
    return boost::asio::co_spawn(app_.app->runtime().executor(),
                                 server_login_task(app_.app, identity_, client()),
                                 boost::asio::use_future);
}

bool SessionUser::wait_until_client_idle() {
    // A weak pointer adds nothing to the count, and the temporary copy is gone after this
    // statement, hence 1 below. A test that still keeps a pointer from client() holds the count at
    // 2 and the wait runs out. An empty slot gives 0, which also ends in false.
    const std::weak_ptr<ServerClient> watched = app_.app->app_state().server_client.copy();
    // Only the server-client slot holds it then.
    return eventually([&] { return watched.use_count() == 1; });
}

std::vector<devserver::JournalEntry> requests_to(const devserver::DevServer& server,
                                                 const std::string& target) {
    std::vector<devserver::JournalEntry> found;
    for (auto& entry : server.journal()) {
        // The match is exact, so "/a" does not find "/a?x=1". The server's journal is not cleared,
        // and repeated calls include earlier requests again.
        if (entry.target == target)
            found.push_back(std::move(entry));
    }
    return found;
}

}  // namespace lumora::testing
