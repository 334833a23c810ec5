#include "fuzz_app.hpp"

#include <future>

#include "app/memory_key_ring.hpp"
#include "program/registrations.hpp"
#include "server/server_client.hpp"
#include "server/session_commands.hpp"
#include "support/test_app.hpp"
#include "support/test_keys.hpp"

namespace lumora::fuzzing {

void EventDumpingShell::emit(const std::string& event, const nlohmann::json& payload) {
    // Written as the desktop shell writes the page script's arguments, so a
    // payload that cannot be written fails here as it would there.
    nlohmann::json(event).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // The text is thrown away; only the act of writing matters. The replace handler turns invalid
    // UTF-8 into replacement characters where the default one would throw.
    payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void EventDumpingShell::open_window(const WindowSpec&,
                                    std::function<void(std::optional<std::string>)> done) {
    // Runs before open_window returns, and nullopt reports that there was no error.
    done(std::nullopt);
}

namespace {

std::shared_ptr<ServerClient> refused_server_client() {
    // Port 1 on loopback: nothing listens, so every call fails without waiting.
    ServerClientOptions options;
    options.rest_base = "http://127.0.0.1:1";
    options.websocket_url = "ws://127.0.0.1:1/ws";
    return std::make_shared<ServerClient>(std::move(options));
}

AppServices fuzz_services(const std::filesystem::path& home,
                          std::shared_ptr<testing::VirtualSleeper> sleeper) {
    SubsystemHooks hooks;
    install_session_hooks(hooks);
    // Set after install_session_hooks, so these two assignments have the last word over anything
    // it put into the same hooks.
    hooks.create_server_client = refused_server_client;
    hooks.server_login_task = nullptr;  // no background logins: each input stands alone
    return AppServices{std::make_shared<EventDumpingShell>(),
                       std::make_shared<testing::FixedConfiguration>(),
                       std::make_shared<MemoryKeyRing>(),
                       std::move(sleeper),
                       std::make_shared<FixedEnvironment>(
                           std::map<std::string, std::string>{{"HOME", home.string()}}),
                       all_command_handlers(),
                       all_frame_handlers(),
                       std::move(hooks),
                       2};
}

}  // namespace

// Relies on the order of the members in the class: home_ and sleeper_ are declared before app_, so
// both exist when fuzz_services uses them.
FuzzApp::FuzzApp()
    : sleeper_(std::make_shared<testing::VirtualSleeper>()),
      app_(App::create(fuzz_services(home_.path(), sleeper_))) {
    const Identity identity = testing::identity_from_seed(testing::seed_one);
    const std::string own_key = identity.public_key_base58();
    DatabaseKey key{};
    key.fill(0x42);
    app_->manage_app_state(std::make_unique<AppState>(identity, Profile{"me", own_key},
                                                      Storage::open(home_.file("fuzz.db"), key)));
    {
        // The inner block ends the hold on storage before start_serving, so nothing started there
        // has to wait for this thread.
        auto storage = app_->app_state().storage.lock();
        Contact bob;
        bob.public_key = testing::identity_from_seed(testing::seed_two).public_key_base58();
        bob.nickname = "bob";
        bob.status = "online";
        storage->upsert_contact(bob);
        storage->get_or_create_direct_chat(bob.public_key);
    }
    app_->start_serving();
}

FuzzApp::~FuzzApp() {
    // Before the runtime stops: a dropped coroutine unwinds through its executor.
    sleeper_->drop_held_waits();
    app_->runtime().stop();
}

void FuzzApp::call(std::string command, InvocationPayload args) {
    // Shared, because a promise cannot be copied along with the lambda, and because the answering
    // side may still be inside set_value when call has already returned.
    auto answered = std::make_shared<std::promise<void>>();
    std::future<void> answer = answered->get_future();
    app_->handle_invocation(
        Invocation{std::move(command), std::move(args), "main",
                   Reply([answered](bool, nlohmann::ordered_json) { answered->set_value(); })});
    // There is no time limit: a command left unanswered blocks here and shows up as a hang. A
    // second answer would make set_value throw.
    answer.wait();
}

FuzzApp& fuzz_app() {
    // Built by the first call and destroyed at normal process exit, which is when the destructor
    // drops held waits and stops the runtime.
    static FuzzApp app;
    return app;
}

}  // namespace lumora::fuzzing
