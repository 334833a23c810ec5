/*
 * Drives the account commands end to end against a development server that lives inside the
 * fixture. The constructor starts the server and builds an app whose client hook points at it;
 * tests then call commands through result or failure, depending on whether they expect an answer
 * or a rejection. The helpers for accounts and second factors build on these two, while others
 * read the server's journal and connections, or script its next answer to see how a command copes
 * with it.
 */
#include "support/account_fixture.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <thread>
#include <variant>

#include "app/identity.hpp"
#include "devserver/totp.hpp"
#include "server/account_session_commands.hpp"
#include "server/connection_chain.hpp"
#include "server/email_sign_in_commands.hpp"
#include "server/server_client.hpp"
#include "server/session_commands.hpp"
#include "server/two_factor_commands.hpp"
#include "storage/storage.hpp"

namespace lumora::testing {
namespace {

using nlohmann::json;

devserver::DevServerOptions quiet_service() {
    devserver::DevServerOptions options;
    options.ping_interval = std::chrono::milliseconds::zero();
    // One-time codes depend on the time, so the service's clock gets a set starting value, and
    // current_code asks the service for the time instead of the machine.
    options.clock_start = 1'750'000'000;
    return options;
}

// The test app gets just the commands registered here, so a test for a command from another group
// needs that group added.
CommandHandlers account_commands() {
    CommandHandlers handlers;
    register_session_commands(handlers);
    register_email_sign_in_commands(handlers);
    register_two_factor_commands(handlers);
    register_account_session_commands(handlers);
    return handlers;
}

}  // namespace

AccountCommandTest::AccountCommandTest()
    : server_(quiet_service()), app_([this] {
          // The options are built inside the initialiser because app_ takes them at construction.
          // The hook refers back to server_, which therefore has to be set up before it is used.
          TestAppOptions options;
          options.commands = account_commands();
          // The addresses and both timeouts are read when a client is created, not when the
          // fixture is built, so a test can still change the timeouts before the command that
          // creates its client.
          options.hooks.create_server_client = [this] {
              ServerClientOptions client;
              client.rest_base = server_.rest_base();
              client.websocket_url = server_.websocket_url();
              client.timeout = client_timeout_;
              client.sign_in_timeout = sign_in_timeout_;
              return std::make_shared<ServerClient>(std::move(client));
          };
          return options;
      }()) {
    app_.register_state();
}

AccountCommandTest::~AccountCommandTest() {
    // The live chain's socket and queue sit in the client, which AppState outlives the
    // runtime with: they must go while the runtime's context still exists.
    if (auto client = held_client())
        stop_connection_chain(*app_.app, *client);
}

// A rejection is recorded as a failure but does not stop the test; the rejected value is returned
// like an answer.
json AccountCommandTest::result(const std::string& command, json args) {
    const Answer answer = app_.call(command, std::move(args));
    EXPECT_TRUE(answer.resolved) << command << ": " << answer.value.dump();
    return json(answer.value);
}

std::string AccountCommandTest::failure(const std::string& command, json args) {
    const Answer answer = app_.call(command, std::move(args));
    EXPECT_FALSE(answer.resolved) << command << ": " << answer.value.dump();
    // A rejection that is not a string is returned as its JSON text, so that a failed comparison
    // shows what came back.
    return answer.value.is_string() ? answer.value.get<std::string>() : answer.value.dump();
}

std::string AccountCommandTest::register_account(const std::string& email,
                                                 const std::string& username,
                                                 const std::string& password) {
    const json answer = result("server_email_register", {{"pk", new_public_key()},
                                                         {"email", email},
                                                         {"username", username},
                                                         {"password", password}});
    // An answer object without a token gives an empty string instead of throwing.
    return answer.value("token", "");
}

// Takes both steps: setup hands out the secret in base32, and enabling needs a code computed from
// it. The decoded secret is returned so that the test can make further codes.
std::vector<std::uint8_t> AccountCommandTest::enable_second_factor() {
    const json setup = result("server_totp_setup");
    auto secret = devserver::base32_decode(setup.value("secret", ""));
    // Without this return the code below would read an empty optional. The caller gets an empty
    // secret and a recorded failure.
    if (!secret || secret->empty()) {
        ADD_FAILURE() << "no secret in " << setup.dump();
        return {};
    }
    EXPECT_EQ(result("server_totp_enable", {{"code", current_code(*secret)}}),
              (json{{"enabled", true}}));
    return *secret;
}

std::string AccountCommandTest::current_code(const std::vector<std::uint8_t>& secret) const {
    return devserver::totp_code(secret, server_.now());
}

// The caller shares ownership, so the client it looks at stays alive even if the app lets go of it
// meanwhile.
std::shared_ptr<ServerClient> AccountCommandTest::held_client() {
    return app_.app->app_state().server_client.copy();
}

std::optional<std::string> AccountCommandTest::stored_token() {
    return app_.app->app_state().storage.lock()->get_setting("server_token");
}

// Sockets open and close in the background, so the state is polled every 5 ms for up to 5 seconds.
// Exactly one connection with this token counts; an older socket still closing makes it wait. A
// timeout gives false and leaves the failure to the caller.
bool AccountCommandTest::wait_for_only_socket(const std::string& token) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        const auto sockets = server_.connections();
        if (sockets.size() == 1 && sockets.front().token == token)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

std::vector<devserver::JournalEntry> AccountCommandTest::rest_requests() const {
    auto journal = server_.journal();
    std::erase_if(journal, [](const auto& entry) { return !entry.target.starts_with("/api/"); });
    return journal;
}

// The index counts entries of rest_requests, not of the full journal. With 5 requests, first = 3
// leaves the last two; first = 9 is cut to 5 and leaves none, instead of moving the iterator past
// the end.
std::vector<devserver::JournalEntry> AccountCommandTest::requests_from(std::size_t first) const {
    auto journal = rest_requests();
    journal.erase(journal.begin(),
                  journal.begin() + static_cast<std::ptrdiff_t>(std::min(first, journal.size())));
    return journal;
}

// Finds out the error text for a broken-off answer by provoking one with a plain HTTP client, so
// no wording is fixed in the tests. On success the same cut answer is scripted once more, and the
// caller's next request to this path must use it up.
std::string AccountCommandTest::cut_answer_text(const std::string& method,
                                                const std::string& path) {
    devserver::ScriptedAnswer cut;
    cut.body = R"({"enabled":true,"padding":"0123456789"})";
    cut.close_mid_answer = true;
    server_.script_next(method, path, cut);
    HttpClient http;
    // The request runs on the app's runtime while this thread waits for the future. The wait also
    // keeps the local client alive until the coroutine is done, and get rethrows its exception
    // here.
    auto answer = boost::asio::co_spawn(
        app_.app->runtime().executor(),
        http.send(HttpRequest{method, server_.rest_base() + path, {}, std::nullopt}),
        boost::asio::use_future);
    try {
        answer.get();
    } catch (const HttpTransportError& error) {
        server_.script_next(method, path, cut);
        return error.what();
    }
    ADD_FAILURE() << "a cut answer reached the client whole";
    return {};
}

// Runs one command through a table of answers. The lenient form ignores the status and resolves
// any body that is JSON; the checked form rejects an error status with a text drawn from the body.
void AccountCommandTest::expect_answer_handling(const RouteCommand& route) {
    struct Case {
        unsigned status;
        std::string body;
        std::string content_type = "application/json";
        // What each form answers: the JSON resolved, or the text rejected.
        std::variant<json, std::string> lenient;
        std::variant<json, std::string> checked;
    };
    // In the checked form, 403 gives its "error" field, 409 has none and gives the whole body, and
    // 500 has its invalid byte replaced by U+FFFD. An empty 204 is null when checked but a parse
    // error when lenient. Broken JSON under 200 is a parse error in both.
    const std::vector<Case> cases{
        {403, R"({"error":"denied"})", "application/json", json{{"error", "denied"}},
         std::string("denied")},
        {409, R"({"message":"busy"})", "application/json", json{{"message", "busy"}},
         std::string(R"({"message":"busy"})")},
        {500, "oops \xff", "text/plain", json_reader_text("oops \xff"), std::string("oops \uFFFD")},
        {204, "", "application/json", json_reader_text(""), json(nullptr)},
        {200, "[1,", "application/json", json_reader_text("[1,"), json_reader_text("[1,")},
        {201, R"({"ok":1})", "application/json", json{{"ok", 1}}, json{{"ok", 1}}},
    };
    for (const Case& answer : cases) {
        SCOPED_TRACE(route.command + " answered " + std::to_string(answer.status) + " " +
                     answer.body);
        devserver::ScriptedAnswer scripted;
        scripted.status = answer.status;
        scripted.body = answer.body;
        scripted.content_type = answer.content_type;
        server_.script_next(route.method, route.path, scripted);
        const auto& expected = route.status_checked ? answer.checked : answer.lenient;
        if (std::holds_alternative<json>(expected))
            EXPECT_EQ(result(route.command, route.args), std::get<json>(expected));
        else
            EXPECT_EQ(failure(route.command, route.args), std::get<std::string>(expected));
    }
    // The helper leaves a second cut answer waiting, so the command has to be the very next
    // request to this path.
    const std::string cut = cut_answer_text(route.method, route.path);
    EXPECT_EQ(failure(route.command, route.args), cut) << route.command << " on a cut answer";
}

void AccountCommandTest::leave_client_without_token() {
    register_account("nobody@example.org", "nobody", "pass");
    result("server_disconnect");
}

// Each call makes a new identity and keeps only its public half, so accounts registered in one
// test do not share a key.
std::string AccountCommandTest::new_public_key() {
    return Identity::generate().public_key_base58();
}

// Takes the message from the parser itself, so expectations follow the library's wording. The text
// must be invalid JSON; valid text is a mistake in the test and is recorded as a failure.
std::string json_reader_text(const std::string& text) {
    try {
        const json parsed = json::parse(text);
        ADD_FAILURE() << text << " is JSON: " << parsed.dump();
        return {};
    } catch (const json::exception& error) {
        return error.what();
    }
}

}  // namespace lumora::testing
