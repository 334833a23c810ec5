/*
 * Checks how a REST call is built, sent and read, mostly against a scripted server that gives
 * prepared answers and records the requests it received. A fixture test queues an answer, builds a
 * RestCall with the client's url() and runs it through one of three small coroutines, which differ
 * in the texts they pass and so in how a refusal or failure is worded. Failures arrive as Error
 * and are compared by text, since that text is the behaviour under test. The status check is also
 * tested alone, on responses made by hand. Answers must be queued before the call that consumes
 * them, and the session must be set before a call that needs a token.
 */
#include "server/rest_call.hpp"

#include <gtest/gtest.h>

#include "common/error.hpp"
#include "server/rest_command.hpp"
#include "server/server_client.hpp"
#include "support/run_coroutine.hpp"
#include "support/scripted_http_server.hpp"

namespace lumora {
namespace {

using nlohmann::json;
using testing::run_coroutine;
using testing::ScriptedHttpServer;

// The error text a coroutine fails with, or "" when it succeeds.
template <class T>
std::string failure_of(boost::asio::awaitable<T> task) {
    // Only Error is turned into text; another exception type leaves the helper and fails the test.
    // The result of a successful task is dropped.
    try {
        run_coroutine(std::move(task));
        return "";
    } catch (const Error& error) {
        return error.what();
    }
}

// The pieces are joined by the code under test: a refused 404 with body "nope" reads "Get thing
// error 404 Not Found: nope", while the transport and parse texts stand before the cause, as in
// "Parse thing: ".
constexpr RestTexts thing_texts{.transport = "Get thing failed",
                                .refusal_form = RefusalForm::status_and_body,
                                .refusal = "Get thing error",
                                .parse = "Parse thing"};

// Every text given: the status is tested and each failure names its step.
boost::asio::awaitable<json> strict_json(ServerClient& client, RestCall call) {
    const HttpResponse response = co_await call_service(client, std::move(call), thing_texts);
    co_return read_json(response, thing_texts);
}

// No texts: any status is read, and failures keep their own text.
boost::asio::awaitable<json> any_status_json(ServerClient& client, RestCall call) {
    const HttpResponse response = co_await call_service(client, std::move(call), RestTexts{});
    co_return read_json(response, RestTexts{});
}

// The service's `error` text for a refusal; only a non-empty body is read.
boost::asio::awaitable<json> service_refused_json(ServerClient& client, RestCall call) {
    // Only the refusal form is set, so transport and reading failures come through without a
    // label.
    constexpr RestTexts texts{.refusal_form = RefusalForm::error_member};
    const HttpResponse response = co_await call_service(client, std::move(call), texts);
    co_return rest_answer::relay_or_null(response, texts);
}

class RestCallTest : public ::testing::Test {
  protected:
    // The timeout is a parameter so that a derived fixture can shorten it; five seconds leaves
    // room for a slow machine.
    explicit RestCallTest(std::chrono::milliseconds timeout = std::chrono::seconds(5))
        : client_(options(server_.base(), timeout)) {
        client_.set_session("tok-1", "ACCOUNT");
    }

    static ServerClientOptions options(std::string base, std::chrono::milliseconds timeout) {
        ServerClientOptions options;
        options.rest_base = std::move(base);
        options.websocket_url = "ws://127.0.0.1:1/ws";
        options.timeout = timeout;
        return options;
    }

    // A bodyless call with the token setting left at its default, which requires a session.
    RestCall get_thing() {
        return RestCall{"GET", client_.url("/api/v1/things/{id}", {{"id", "x"}}), std::nullopt};
    }

    // Must be declared before client_: members are built in this order, and the client's options
    // ask the server for its address.
    ScriptedHttpServer server_;
    ServerClient client_;
};

TEST(StatusCheck, EachFormCarriesItsPartOfTheRefusedAnswer) {
    // Gives "" when the status is accepted, so accepted and refused rows fit in one table.
    const auto failure = [](RefusalForm form, const HttpResponse& response) -> std::string {
        try {
            require_success(response, RestTexts{.refusal_form = form, .refusal = "Do thing error"});
            return "";
        } catch (const Error& error) {
            return error.what();
        }
    };
    // The byte FF is not valid UTF-8. The expected texts hold EF BF BD in its place, the encoding
    // of the replacement character U+FFFD, so a failure text is valid UTF-8 whatever the service
    // sent.
    const HttpResponse refused{403, "forbidden\xFF"};
    const HttpResponse refused_with_error{409, R"({"error":"taken","code":7})"};
    // Here `error` is a number, not a string, so the whole body is quoted instead.
    const HttpResponse refused_without_error{409, R"({"error":7})"};
    const HttpResponse accepted{204, ""};
    // The rows refer to the responses above rather than copying them. The form `none` lets even a
    // 403 pass, and a 204 passes under each form listed with it.
    const struct {
        RefusalForm form;
        const HttpResponse& response;
        std::string failure;
    } cases[] = {
        {RefusalForm::status, refused, "Do thing error: 403 Forbidden"},
        {RefusalForm::body, refused, "Do thing error: forbidden\xEF\xBF\xBD"},
        {RefusalForm::status_and_body, refused,
         "Do thing error 403 Forbidden: forbidden\xEF\xBF\xBD"},
        {RefusalForm::error_member, refused, "forbidden\xEF\xBF\xBD"},
        {RefusalForm::error_member, refused_with_error, "taken"},
        {RefusalForm::error_member, refused_without_error, R"({"error":7})"},
        {RefusalForm::none, refused, ""},
        {RefusalForm::status, accepted, ""},
        {RefusalForm::body, accepted, ""},
        {RefusalForm::status_and_body, accepted, ""},
        {RefusalForm::error_member, accepted, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failure(c.form, c.response), c.failure)
            << static_cast<int>(c.form) << " " << c.response.status;
}

TEST_F(RestCallTest, StrictFormTestsTheStatusAndLenientFormTakesTheAnswer) {
    // The range of success ends at 299: 300 is already refused. The reason phrase comes from the
    // number and not from the server, so "404 Gone Fishing" is reported as "404 Not Found". A 204
    // passes the status test and then fails in reading, because an empty body is not JSON.
    const struct {
        const char* status_line;
        const char* body;
        const char* strict_failure;  // "" for success
    } cases[] = {
        {"200 OK", R"({"data":1})", ""},
        {"204 No Content", "", "Parse thing: "},
        {"299 Fine", R"({"data":1})", ""},
        {"300 Multiple Choices", R"({"e":1})", R"(Get thing error 300 Multiple Choices: {"e":1})"},
        {"404 Gone Fishing", "nope", "Get thing error 404 Not Found: nope"},
        {"599 Whatever", "bad\xFF", "Get thing error 599 <unknown status code>: bad\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        server_.answer_next(c.status_line, c.body);
        const std::string failure = failure_of(strict_json(client_, get_thing()));
        // Success needs its own branch: cutting the failure to a prefix of length zero would match
        // any text.
        if (std::string(c.strict_failure).empty()) {
            EXPECT_EQ(failure, "") << c.status_line;
        } else {
            // Compares a prefix only, because the JSON reader's own words follow "Parse thing: ".
            EXPECT_EQ(failure.substr(0, std::strlen(c.strict_failure)), c.strict_failure)
                << c.status_line;
        }
    }

    // The 500 is not looked at without texts; its body is returned like any other.
    server_.answer_next("500 Internal Server Error", R"({"data":{"ok":false}})");
    EXPECT_EQ(run_coroutine(any_status_json(client_, get_thing())),
              (json{{"data", {{"ok", false}}}}));
    server_.answer_next("200 OK", "not json");
    const std::string lenient_failure = failure_of(any_status_json(client_, get_thing()));
    EXPECT_NE(lenient_failure, "");
    EXPECT_EQ(lenient_failure.find("Parse"), std::string::npos);
}

TEST_F(RestCallTest, PathValuesStayInsideTheirSegment) {
    // The percent sign itself is encoded, so "%2e%2e" becomes "%252e%252e" and a decoding server
    // gets back the literal value, not two dots.
    server_.answer_next("200 OK", "{}");
    run_coroutine(any_status_json(
        client_,
        RestCall{"GET",
                 client_.url("/api/v1/users/{user}/x/{x}", {{"user", "a/b?c#d"}, {"x", "%2e%2e"}}),
                 std::nullopt}));
    EXPECT_EQ(server_.requests().at(0).target, "/api/v1/users/a%2Fb%3Fc%23d/x/%252e%252e");
    // Encoding cannot help here, since dots are legal in a path and would go out unchanged. The
    // value is refused while the URL is built, before there is a call to send.
    EXPECT_THROW(client_.url("/api/v1/users/{user}", {{"user", ".."}}), Error);
}

TEST_F(RestCallTest, BodyAndContentTypeOnlyWhereABodyIsSent) {
    // What counts is whether the optional holds a value, not the method: a POST without one sends
    // neither body nor content type. A null inside an object, as in the PATCH row, is still part
    // of a body.
    const struct {
        RestCall call;
        bool has_body;
    } cases[] = {
        {{"POST", client_.url("/api/v1/a"), std::nullopt}, false},
        {{"POST", client_.url("/api/v1/a"), json{{"k", 1}}}, true},
        {{"GET", client_.url("/api/v1/a"), std::nullopt}, false},
        {{"DELETE", client_.url("/api/v1/a"), std::nullopt}, false},
        {{"PATCH", client_.url("/api/v1/a"), json{{"nick", nullptr}}}, true},
        {{"PUT", client_.url("/api/v1/a"), std::nullopt}, false},
    };
    for (const auto& c : cases) {
        server_.answer_next("200 OK", "{}");
        // The call is passed as a copy, as the row is read again below.
        run_coroutine(any_status_json(client_, c.call));
        const auto request = server_.requests().back();
        EXPECT_EQ(request.method, c.call.method);
        EXPECT_EQ(request.headers.at("authorization"), "Bearer tok-1");
        if (c.has_body) {
            EXPECT_EQ(request.headers.at("content-type"), "application/json");
            EXPECT_EQ(json::parse(request.body), *c.call.body);
        } else {
            EXPECT_EQ(request.headers.count("content-type"), 0u) << c.call.method;
            EXPECT_EQ(request.body, "") << c.call.method;
        }
    }
}

TEST_F(RestCallTest, SignInCallsCarryNoTokenAndOthersNeedOne) {
    // The last member of the call is false, so no token goes along although the client holds one.
    server_.answer_next("200 OK", "{}");
    run_coroutine(any_status_json(
        client_, RestCall{"POST", client_.url("/api/v1/auth/x"), json::object(), false}));
    EXPECT_EQ(server_.requests().at(0).headers.count("authorization"), 0u);

    client_.clear_token();
    // Both forms give the same bare text: a missing token is not labelled as a failed transport.
    EXPECT_EQ(failure_of(any_status_json(client_, get_thing())), "Not authenticated");
    EXPECT_EQ(failure_of(strict_json(client_, get_thing())), "Not authenticated");
    // Still only the sign-in call from above; the two others ended before reaching the server.
    EXPECT_EQ(server_.requests().size(), 1u);
}

TEST_F(RestCallTest, RedirectsAreNotFollowed) {
    // The Location header is slipped in behind the status line. With redirects followed, a second
    // request would show up in the count below.
    server_.answer_next("302 Found\r\nLocation: /api/v1/elsewhere", "{}");
    EXPECT_EQ(failure_of(strict_json(client_, get_thing())), "Get thing error 302 Found: {}");
    EXPECT_EQ(server_.requests().size(), 1u);
}

TEST_F(RestCallTest, TransportFailureKeepsItsTextOrGetsTheOperationLabel) {
    // A port that was just free: nothing listens there.
    std::string closed_base;
    {
        // Lives only inside this block, so that its port is closed again once the address has been
        // copied out.
        ScriptedHttpServer gone;
        closed_base = gone.base();
    }
    // A separate client is needed, as the fixture's own one points at a running server.
    ServerClient unreachable(options(closed_base, std::chrono::seconds(5)));
    unreachable.set_session("tok", "A");
    RestCall call{"GET", unreachable.url("/api/v1/x"), std::nullopt};
    // The transport's own text (it names the time taken, so it differs per attempt).
    const std::string lenient = failure_of(any_status_json(unreachable, call));
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(lenient.rfind("Failed to connect to 127.0.0.1", 0), 0u) << lenient;
    const std::string strict = failure_of(strict_json(unreachable, call));
    EXPECT_EQ(strict.rfind("Get thing failed: Failed to connect to 127.0.0.1", 0), 0u) << strict;
}

TEST_F(RestCallTest, AnAnswerNestedTooDeeplyIsRefusedInEveryForm) {
    // 200,000 levels would put a reader that recurses once per level at risk of running out of
    // stack, so the depth has to be refused during reading.
    const std::string deep = std::string(200'000, '[') + std::string(200'000, ']');
    server_.answer_next("200 OK", deep);
    EXPECT_EQ(failure_of(any_status_json(client_, get_thing())), "JSON nested too deeply");
    server_.answer_next("200 OK", deep);
    EXPECT_EQ(failure_of(strict_json(client_, get_thing())), "Parse thing: JSON nested too deeply");
    server_.answer_next("200 OK", deep);
    EXPECT_EQ(failure_of(service_refused_json(client_, get_thing())), "JSON nested too deeply");
    // A refusal too deep to read for its `error` is quoted as it came.
    const std::string deep_refusal =
        R"({"error":)" + std::string(100, '[') + std::string(100, ']') + "}";
    server_.answer_next("403 Forbidden", deep_refusal);
    // What stands under `error` is a list and not a string, so the whole body becomes the failure
    // text and no nesting error hides the refusal.
    EXPECT_EQ(failure_of(service_refused_json(client_, get_thing())), deep_refusal);
    // The client is unharmed and reads the next answer.
    server_.answer_next("200 OK", R"({"data":1})");
    EXPECT_EQ(run_coroutine(any_status_json(client_, get_thing())), (json{{"data", 1}}));
}

TEST_F(RestCallTest, AnAnswerBodyIsReadOnlyUpToItsCallsLimit) {
    const std::string limit_text = std::to_string(default_answer_limit);
    // The body never ends, so the limit has to act while it arrives; a check made after reading
    // would not be reached.
    server_.answer_endlessly_next("200 OK");
    EXPECT_EQ(failure_of(any_status_json(client_, get_thing())),
              "Answer larger than " + limit_text + " bytes");
    server_.answer_endlessly_next("200 OK");
    // Exceeding the limit is labelled as a transport failure, not as a parse failure.
    EXPECT_EQ(failure_of(strict_json(client_, get_thing())),
              "Get thing failed: Answer larger than " + limit_text + " bytes");

    // The limit belongs to the single call, so this copy leaves the default for others untouched.
    RestCall small = get_thing();
    small.answer_limit = 16;
    // Pins the edge: {"data":"12345"} is 8 + 7 + 1 = 16 bytes and is accepted, one more digit
    // makes 17 and is refused.
    const struct {
        std::string body;
        std::string failure;
    } cases[] = {
        {R"({"data":"12345"})", ""},  // 16 bytes
        {R"({"data":"123456"})", "Answer larger than 16 bytes"},
    };
    for (const auto& c : cases) {
        server_.answer_next("200 OK", c.body);
        EXPECT_EQ(failure_of(any_status_json(client_, small)), c.failure) << c.body;
    }
}

// Shortens the timeout to 200 ms so that waiting for a stalled server does not hold up the run for
// five seconds.
class SlowServerTest : public RestCallTest {
  protected:
    SlowServerTest() : RestCallTest(std::chrono::milliseconds(200)) {}
};

TEST_F(SlowServerTest, AStalledAnswerEndsInATransportFailure) {
    server_.stall_next();
    const std::string failure = failure_of(strict_json(client_, get_thing()));
    EXPECT_EQ(failure.rfind("Get thing failed: ", 0), 0u) << failure;
    // The exact wording comes from the transport, so only the part that tells a timeout from other
    // failures is looked for.
    EXPECT_NE(failure.find("timed out"), std::string::npos) << failure;
}

}  // namespace
}  // namespace lumora
