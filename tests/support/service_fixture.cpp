/*
 * Runs the app's command handlers against an in-process devserver and lets a test look at both
 * ends. Both accounts are logged in while the members are built, before the constructor body runs.
 * A test then puts a client in the app's slot, may start its WebSocket, invokes commands, and
 * reads the server's journal or the events the app emitted. What other threads do is observed by
 * polling with a time limit.
 */
#include "support/service_fixture.hpp"

#include <chrono>
#include <thread>

#include "program/registrations.hpp"
#include "server/connection_chain.hpp"
#include "support/http_client.hpp"

namespace lumora::testing {
namespace {

using nlohmann::json;

constexpr auto bounded_wait = std::chrono::seconds(5);

// The condition is tested before the clock, so one that already holds returns without sleeping. It
// runs many times on the calling thread and must tolerate being repeated.
template <class Condition>
bool wait_until(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + bounded_wait;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace

ServiceCommandTest::ServiceCommandTest() : app(TestAppOptions{all_command_handlers()}) {
    app.register_state();
    // The two log-ins made by the member initialisers are in the journal by now. Without this, the
    // first take_requests() would report them as the test's own.
    server.clear_journal();
}

ServiceCommandTest::~ServiceCommandTest() {
    // The slot is empty when the test installed no client. The chain is stopped here, while the
    // app and the server are both still alive, since members are destroyed only after this body.
    if (auto client = app.app->app_state().server_client.copy())
        stop_connection_chain(*app.app, *client);
}

std::shared_ptr<ServerClient> ServiceCommandTest::install_client_without_token() {
    ServerClientOptions options;
    options.rest_base = server.rest_base();
    options.websocket_url = server.websocket_url();
    options.timeout = std::chrono::seconds(5);
    auto client = std::make_shared<ServerClient>(options);
    *app.app->app_state().server_client.lock() = client;
    return client;
}

std::shared_ptr<ServerClient> ServiceCommandTest::sign_in() {
    auto client = install_client_without_token();
    // The slot and this pointer share one object, so the app sees the session although it is set
    // after the client was installed.
    client->set_session(user_token, user.public_key);
    return client;
}

void ServiceCommandTest::connect(const std::shared_ptr<ServerClient>& client) {
    // Taken before the chain starts, because wait_for_connections() wants an exact total: with the
    // peer already connected this is 1 and the wait is for 2. Another socket opening or closing
    // meanwhile would upset the count.
    const std::size_t before = server.connections().size();
    start_connection_chain(app.app, client, user_token);
    // A failed ASSERT leaves only this function, so the calling test goes on unless it checks for
    // the failure itself.
    ASSERT_TRUE(wait_until([&] { return client->ws_connected(); }));
    ASSERT_TRUE(wait_for_connections(server, before + 1));
}

std::unique_ptr<TestSocket> ServiceCommandTest::connect_peer() {
    const std::size_t before = server.connections().size();
    auto socket = std::make_unique<TestSocket>(server.port(), "/ws?token=" + peer_token);
    EXPECT_TRUE(socket->open()) << socket->refused_status();
    EXPECT_TRUE(wait_for_connections(server, before + 1));
    return socket;
}

std::string ServiceCommandTest::direct_chat_with_peer() {
    const HttpResult answer = post_json(server.rest_base(), "/api/v1/chats/direct",
                                        {{"peer_pk", peer.public_key}}, user_token);
    EXPECT_EQ(answer.status, 200) << answer.body;
    // Drops the request just made, so that take_requests() shows only what the test does next.
    server.clear_journal();
    return answer.json().at("id").get<std::string>();
}

nlohmann::ordered_json ServiceCommandTest::result(const std::string& command, const json& args) {
    const Answer answer = app.call(command, args);
    EXPECT_TRUE(answer.resolved) << command << ": " << answer.value;
    return answer.value;
}

std::string ServiceCommandTest::failure(const std::string& command, const json& args) {
    const Answer answer = app.call(command, args);
    EXPECT_FALSE(answer.resolved) << command << ": " << answer.value;
    // A rejection that is not a JSON string is handed back as its JSON text, so it can still be
    // compared.
    return answer.value.is_string() ? answer.value.get<std::string>() : answer.value.dump();
}

std::vector<devserver::JournalEntry> ServiceCommandTest::take_requests() {
    std::vector<devserver::JournalEntry> requests;
    for (auto& entry : server.journal()) {
        if (!entry.target.starts_with("/ws"))
            requests.push_back(std::move(entry));
    }
    server.clear_journal();
    return requests;
}

std::optional<json> ServiceCommandTest::wait_for_event(const std::string& name) const {
    std::optional<json> found;
    // The outcome is not needed: after a time-out `found` is still empty. Each round scans from
    // the first event, so one emitted before this call counts too.
    wait_until([&] {
        for (const auto& event : app.shell->events()) {
            if (event.name == name) {
                found = event.payload;
                return true;
            }
        }
        return false;
    });
    return found;
}

std::optional<json> next_signal(TestSocket& socket) {
    while (auto text = socket.next_text()) {
        json frame = json::parse(*text);
        if (frame.at("type") != "presence")
            return frame;
    }
    return std::nullopt;
}

}  // namespace lumora::testing
