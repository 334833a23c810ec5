/*
 * Runs the store's page commands against the fixture's server and checks both ends: the request
 * that went out and the answer or failure text the page gets. A table of commands feeds two tests,
 * one for whole exchanges and one for failures, with an answer queued before the command that
 * consumes it. The later tests lean mostly on the server's own store instead, so the effect of one
 * command, such as a purchase, shows in the answers to the next. The server's record of requests
 * builds up until it is taken, so a row has to take it before the next row counts.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "support/http_client.hpp"
#include "support/service_fixture.hpp"
#include "support/test_socket.hpp"

namespace lumora::testing {
namespace {

using devserver::ScriptedAnswer;
using nlohmann::json;
using nlohmann::ordered_json;

// Records in their declared order, as the page gets them.
const char* const pack_text =
    R"({"id":"k1","name":"Cats","description":"","cover_url":"c","price":1.5,"is_free":false,)"
    R"("is_active":true,"stickers":[{"id":"s1","pack_id":"k1","file_url":"f","emoji":"😺",)"
    R"("sort_order":2}],"is_purchased":false})";
// Nested in both user gift texts below, so the inner gift has to come back byte for byte as it was
// received.
const char* const gift_text =
    R"({"id":"g1","name":"Rose","description":"","image_url":"i","price":15.5,"is_active":true})";
// Received without a message ...
const std::string user_gift_text = std::string(R"({"id":"u1","gift":)") + gift_text +
                                   R"(,"from_pk":"pk","from_name":"Friend","is_visible":true,)"
                                   R"("sent_at":"2026-01-01T00:00:00Z"})";
// ... and written with it as null.
const std::string written_user_gift_text =
    std::string(R"({"id":"u1","gift":)") + gift_text +
    R"(,"from_pk":"pk","from_name":"Friend","message":null,"is_visible":true,)"
    R"("sent_at":"2026-01-01T00:00:00Z"})";
// Used as both answer and expected result: a payment is written with the members, order and number
// form it was read with.
const char* const payment_text =
    R"({"id":"pay1","status":"completed","amount":40.25,"currency":"RUB","type":"sticker_pack",)"
    R"("item_id":"k1"})";

// One row holds a command, the request it must cause and a text for each way it can end.
// `transport`, `refusal` and `parse` are only the beginnings of failure texts; the tests add the
// rest or leave it open.
struct StoreCommand {
    const char* command;
    json args;
    // Method and path serve twice: the answer is queued under them, and the recorded request is
    // compared with them.
    const char* method;
    const char* path;
    // Null means the request carries no body. Anything else is compared as parsed JSON, so member
    // order does not matter here, while in `result` it does.
    json body;
    std::string answer;  // the success body
    std::string result;  // the page's answer as text
    const char* transport;
    const char* refusal;
    bool body_in_refusal;  // "<refusal> <status>: <body>", else "<refusal>: <status>"
    const char* parse;     // nullptr: the body is not read
};

// The two gift rows differ in the message: left out, it is sent as null, while an empty string
// stays an empty string. Their answers, `not json` and `{"data":1}`, both end in null because that
// body is not read. `isAnonymous` in the first gift row and `toPk` in the buy row must not show up
// in the request.
const StoreCommand store_commands[] = {
    {"server_get_my_stickers", json::object(), "GET", "/api/v1/store/my-packs", nullptr,
     std::string("[") + pack_text + "]", std::string("[") + pack_text + "]",
     "Get my sticker packs failed", "Get my sticker packs error", false, "Parse my sticker packs"},
    {"server_get_my_gifts", json::object(), "GET", "/api/v1/store/my-gifts", nullptr,
     "[" + user_gift_text + "]", "[" + written_user_gift_text + "]", "Get my gifts failed",
     "Get my gifts error", false, "Parse my gifts"},
    {"server_send_gift",
     {{"giftId", "g1"}, {"toPk", "pk"}, {"isAnonymous", true}},
     "POST",
     "/api/v1/store/gifts/send",
     {{"gift_id", "g1"}, {"to_pk", "pk"}, {"message", nullptr}},
     "not json",
     "null",
     "Send gift failed",
     "Send gift error",
     true,
     nullptr},
    {"server_send_gift",
     {{"giftId", "g1"}, {"toPk", "pk"}, {"message", ""}},
     "POST",
     "/api/v1/store/gifts/send",
     {{"gift_id", "g1"}, {"to_pk", "pk"}, {"message", ""}},
     R"({"data":1})",
     "null",
     "Send gift failed",
     "Send gift error",
     true,
     nullptr},
    {"server_buy",
     {{"itemType", "sticker_pack"}, {"itemId", "k1"}, {"toPk", "x"}},
     "POST",
     "/api/v1/buy",
     {{"type", "sticker_pack"}, {"item_id", "k1"}},
     payment_text,
     payment_text,
     "Buy failed",
     "Buy error",
     true,
     "Parse payment result"},
};

class StoreCommands : public ServiceCommandTest {
  protected:
    // Queues one answer for the row's method and path. It has to run before the command, since it
    // is meant for the next matching request.
    void script(const StoreCommand& c, unsigned status, std::string body) {
        server.script_next(c.method, c.path, ScriptedAnswer{status, std::move(body)});
    }
    // Replaces the client with a new one holding the peer's token and key. The server stays the
    // same, so the peer sees what the user did before.
    void sign_in_as_peer() {
        auto client = install_client_without_token();
        client->set_session(peer_token, peer.public_key);
    }
};

TEST_F(StoreCommands, EachSendsItsRequestAndAnswersItsRecords) {
    sign_in();
    for (const auto& c : store_commands) {
        // Two rows share the name server_send_gift, so the arguments are needed to tell which one
        // failed.
        SCOPED_TRACE(c.command + std::string(" ") + c.args.dump());
        script(c, 200, c.answer);
        EXPECT_EQ(result(c.command, c.args).dump(), c.result);
        // Taking the record also empties it. Each row therefore starts from nothing, and a count
        // of one rules out a repeated request.
        const auto requests = take_requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, c.method);
        EXPECT_EQ(requests[0].target, c.path);
        EXPECT_EQ(requests[0].header("Authorization"), "Bearer " + user_token);
        if (c.body.is_null()) {
            EXPECT_EQ(requests[0].body, "");
        } else {
            // Exactly these members: `type`, never `item_type`; nothing else the page passed.
            EXPECT_EQ(json::parse(requests[0].body), c.body);
        }
    }
}

TEST_F(StoreCommands, EachFailureHasItsText) {
    for (const auto& c : store_commands) {
        SCOPED_TRACE(c.command);
        // The row before ended signed in and with requests recorded. Both are undone here, or the
        // checks for a missing client and for no requests would see its leftovers.
        take_requests();
        *app.app->app_state().server_client.lock() = nullptr;
        // The program gives these two refusals itself, first for want of a client, then for want
        // of a token, and the record must stay empty through both.
        EXPECT_EQ(failure(c.command, c.args), "Not connected to server");
        install_client_without_token();
        EXPECT_EQ(failure(c.command, c.args), "Not authenticated");
        EXPECT_TRUE(take_requests().empty());
        sign_in();

        // 0xff is not valid UTF-8, so a refusal that quotes the body shows U+FFFD in its place.
        // The other rows end after the status.
        script(c, 402, "no money \xff");
        EXPECT_EQ(
            failure(c.command, c.args),
            std::string(c.refusal) + (c.body_in_refusal ? " 402 Payment Required: no money \uFFFD"
                                                        : ": 402 Payment Required"));
        // 599 has no standard reason phrase, so a fixed one stands in. With an empty body the
        // quoting form still ends in a colon and a space.
        script(c, 599, "");
        EXPECT_EQ(failure(c.command, c.args),
                  std::string(c.refusal) + (c.body_in_refusal ? " 599 <unknown status code>: "
                                                              : ": 599 <unknown status code>"));

        // script() sets only status and body, so an answer that breaks off is built and queued
        // directly.
        ScriptedAnswer cut{200, c.answer};
        cut.close_mid_answer = true;
        server.script_next(c.method, c.path, cut);
        const std::string cut_failure = failure(c.command, c.args);
        if (c.parse) {
            // Cut before the body was whole: a transport or a parse failure, never success.
            EXPECT_TRUE(cut_failure.starts_with(std::string(c.transport) + ": ") ||
                        cut_failure.starts_with(std::string(c.parse) + ": "))
                << cut_failure;
        } else {
            // Status 200 alone is not enough even where the body is ignored: the answer must
            // arrive whole before the command may succeed.
            EXPECT_TRUE(cut_failure.starts_with(std::string(c.transport) + ": ")) << cut_failure;
        }
        if (!c.parse)
            continue;
        // Nothing is taken out of a `data` member, and one bad record fails the answer.
        for (const std::string& bad : {std::string(R"({"data":[]})"), std::string("[] x"),
                                       std::string(""), std::string(R"([{"id":"x"}])")}) {
            // These bodies arrive whole with status 200, so only reading them can fail.
            // `{"data":[]}` and the record with nothing but an id are well-formed JSON of the
            // wrong shape; `[] x` and the empty body are not JSON at all.
            script(c, 200, bad);
            const std::string text = failure(c.command, c.args);
            EXPECT_TRUE(text.starts_with(std::string(c.parse) + ": ")) << bad << " -> " << text;
        }
    }
}

TEST_F(StoreCommands, TheCatalogueListsRunTogetherAndAFailedOneIsEmpty) {
    sign_in();
    // Each answer waits a while: listings one after another would send the second request
    // only once the first was answered.
    const auto answer_delay = std::chrono::seconds(3);
    // The gifts listing fails with 500, yet the command as a whole succeeds and gives `[]` for it
    // beside two filled lists.
    server.script_next(
        "GET", "/api/v1/store/gifts",
        ScriptedAnswer{500, R"({"error":"down"})", "application/json", answer_delay});
    server.script_next(
        "GET", "/api/v1/store/packs",
        ScriptedAnswer{200, std::string("[") + pack_text + "]", "application/json", answer_delay});
    server.script_next(
        "GET", "/api/v1/store/my-packs",
        ScriptedAnswer{200, std::string("[") + pack_text + "]", "application/json", answer_delay});
    // result() returns only once the command is answered, so it runs on another thread while this
    // one watches the requests arrive.
    auto listing = std::async(std::launch::async,
                              [this] { return result("server_get_store", json::object()); });
    // Watching ends after 2.5 of the 3 seconds. The half second to spare covers requests that left
    // before the clock was read here, so none of those counted can have waited for an answer.
    const auto deadline =
        std::chrono::steady_clock::now() + answer_delay - std::chrono::milliseconds(500);
    while (server.journal().size() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(server.journal().size(), 3u) << "all three requests are out before any answer";
    EXPECT_EQ(listing.get().dump(), std::string(R"({"sticker_packs":[)") + pack_text +
                                        R"(],"gifts":[],"my_sticker_packs":[)" + pack_text + "]}");
    // journal() only looked at the record, so the three requests are still there and must be taken
    // before the next part.
    EXPECT_EQ(take_requests().size(), 3u);

    // A `data` wrapper is no list here either: that listing is empty too.
    server.script_next("GET", "/api/v1/store/my-packs",
                       ScriptedAnswer{200, std::string(R"({"data":[)") + pack_text + "]}"});
    EXPECT_EQ(result("server_get_store", json::object())["my_sticker_packs"],
              ordered_json::array());
}

TEST_F(StoreCommands, TheCatalogueNeedsAClientButNoToken) {
    // The fixture starts without a client, so this failure needs no preparation.
    EXPECT_EQ(failure("server_get_store", json::object()), "Not connected to server");
    install_client_without_token();
    // Without a token no listing is even tried: the three empty lists are made by the program, as
    // the empty record below confirms.
    EXPECT_EQ(result("server_get_store", json::object()).dump(),
              R"({"sticker_packs":[],"gifts":[],"my_sticker_packs":[]})");
    EXPECT_TRUE(take_requests().empty());
}

TEST_F(StoreCommands, APurchaseIsPaidFromTheBalanceAndOwnedAfterwards) {
    sign_in();
    // Nothing is scripted in this test. The state before the purchase is pinned first, so that the
    // pack found later can only come from it.
    const ordered_json store = result("server_get_store", json::object());
    ASSERT_FALSE(store["sticker_packs"].empty());
    EXPECT_EQ(store["my_sticker_packs"], ordered_json::array());
    EXPECT_EQ(result("server_get_my_stickers", json::object()), ordered_json::array());

    const ordered_json paid =
        result("server_buy", {{"itemType", "sticker_pack"}, {"itemId", "pack-space"}});
    EXPECT_EQ(paid["status"], "completed");
    EXPECT_EQ(paid["amount"], 40.0);
    EXPECT_EQ(paid["item_id"], "pack-space");
    const ordered_json mine = result("server_get_my_stickers", json::object());
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0]["id"], "pack-space");
    EXPECT_EQ(mine[0]["is_purchased"], true);
    // The server's JSON is passed on as raw text behind the status; its `error` member is not
    // picked out.
    EXPECT_EQ(failure("server_buy", {{"itemType", "sticker_pack"}, {"itemId", "pack-space"}}),
              R"(Buy error 409 Conflict: {"error":"sticker pack already owned"})");

    // 100 less 40 leaves too little for the 80 cake, enough for the 15 rose.
    EXPECT_EQ(failure("server_send_gift", {{"giftId", "gift-cake"}, {"toPk", peer.public_key}}),
              R"(Send gift error 402 Payment Required: {"error":"insufficient balance"})");
    EXPECT_EQ(result("server_send_gift", {{"giftId", "gift-rose"}, {"toPk", peer.public_key}}),
              nullptr);

    // The peer's account is apart: it owns nothing and can still afford the cake.
    sign_in_as_peer();
    EXPECT_EQ(result("server_get_my_stickers", json::object()), ordered_json::array());
    const ordered_json received = result("server_get_my_gifts", json::object());
    // One gift and not two: the cake refused for lack of money must not have been delivered.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0]["gift"]["id"], "gift-rose");
    EXPECT_EQ(received[0]["from_pk"], user.public_key);
    EXPECT_EQ(received[0]["message"], nullptr);
    EXPECT_EQ(result("server_send_gift", {{"giftId", "gift-cake"}, {"toPk", user.public_key}}),
              nullptr);
}

TEST_F(StoreCommands, TheStoreServesItsPictures) {
    sign_in();
    const ordered_json store = result("server_get_store", json::object());
    const std::string file_url = store["sticker_packs"][0]["stickers"][0]["file_url"];
    // Keeps the URL from `/api/` on and puts it behind this server's address. If that part is
    // missing, find() gives npos and substr() throws, which fails the test.
    const std::string path = file_url.substr(file_url.find("/api/"));
    // Fetched by plain HTTP instead of through a command, with no token passed along.
    const HttpResult answer = perform(HttpCall("GET", server.rest_base() + path));
    EXPECT_EQ(answer.status, 200);
    // A PNG file begins with the byte 0x89 and the letters PNG. The hex escape ends before the P,
    // which is no hex digit.
    EXPECT_TRUE(answer.body.starts_with("\x89PNG")) << answer.body;
    EXPECT_EQ(perform(HttpCall("GET", server.rest_base() + "/api/v1/store/files/none.png")).status,
              404);
}

TEST_F(StoreCommands, AGiftReachesTheReceiversSocket) {
    sign_in();
    // Connected before the gift is sent, so that the signal has an open socket to arrive on.
    auto peer_socket = connect_peer();
    EXPECT_EQ(result("server_send_gift",
                     {{"giftId", "gift-rose"}, {"toPk", peer.public_key}, {"message", "Ура"}}),
              nullptr);
    const auto frame = next_signal(*peer_socket);
    // The checks below dereference the frame, so the test has to stop here if none came.
    ASSERT_TRUE(frame);
    EXPECT_EQ((*frame)["type"], "gift");
    EXPECT_EQ((*frame)["payload"]["gift_name"], "Роза");
    EXPECT_EQ((*frame)["payload"]["from_pk"], user.public_key);
    EXPECT_EQ((*frame)["payload"]["message"], "Ура");
}

}  // namespace
}  // namespace lumora::testing
