/*
 * Runs the commands server_search_users and server_get_user against a devserver and checks what
 * they answer, what they send and what they store. The devserver answers by itself unless
 * script_next has set the next answer for a method and path. result runs a command that has to
 * succeed, failure one that has to fail, and take_requests hands over the recorded requests and
 * empties the record. The look-up tests also read the contacts' verified marks from the app's
 * storage, because server_get_user writes there as a side effect.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "support/http_client.hpp"
#include "support/service_fixture.hpp"

namespace lumora::testing {
namespace {

using devserver::ScriptedAnswer;
using nlohmann::json;
using nlohmann::ordered_json;

// Holds every field the look-up requires, so a test that varies the key and the mark isn't stopped
// by a reading failure. A body without the other fields is refused with "Parse user: ".
std::string user_body(const std::string& public_key, bool is_verified) {
    return json{{"public_key", public_key}, {"nickname", "N"},      {"avatar_url", ""},
                {"status_text", ""},        {"custom_id", nullptr}, {"is_verified", is_verified},
                {"is_online", false},       {"last_seen", ""}}
        .dump();
}

class UserLookupCommands : public ServiceCommandTest {
  protected:
    // Writes to the storage directly, so a mark has a known start value before any command runs.
    void store_contact(const std::string& public_key, bool verified) {
        Contact contact;
        contact.public_key = public_key;
        contact.nickname = "contact";
        contact.status = "offline";
        contact.verified = verified;
        app.app->app_state().storage.lock()->upsert_contact(contact);
    }
    // Keyed by public key, so comparisons don't depend on the order in which the storage lists its
    // contacts.
    std::map<std::string, bool> verified_marks() {
        std::map<std::string, bool> marks;
        for (const Contact& contact : app.app->app_state().storage.lock()->list_contacts())
            marks[contact.public_key] = contact.verified;
        return marks;
    }
    // `asked` is the last path segment of the request, a key or a custom id; the body may name a
    // different user, which the tests use on purpose.
    void script_user(const std::string& asked, ScriptedAnswer answer) {
        server.script_next("GET", "/api/v1/users/" + asked, std::move(answer));
    }
};

TEST_F(UserLookupCommands, SearchSendsTheQueryFormEncodedAndAnswersTheUsers) {
    // The peer renames itself with its own token, so the search has a user with a non-ASCII name
    // and a space to find.
    const HttpResult renamed = perform(
        HttpCall("PATCH", server.rest_base() + "/api/v1/users/me",
                 json{{"nickname", "Анна Мария"}, {"status_text", "в пути"}}.dump(), peer_token));
    ASSERT_EQ(renamed.status, 200) << renamed.body;
    // Drops the PATCH from the record; the test expects exactly one request later.
    server.clear_journal();
    sign_in();

    const ordered_json users = result("server_search_users", {{"query", "Анна Мария"}});
    // ordered_json keeps the members in their written order and the dumps are compared as text, so
    // the order of the fields is checked as well as their values.
    const ordered_json expected = ordered_json::parse(
        R"([{"public_key":")" + peer.public_key +
        R"(","nickname":"Анна Мария","avatar_url":"","status_text":"в пути","custom_id":"",)"
        R"("is_verified":false,"is_online":false,"last_seen":""}])");
    EXPECT_EQ(users.dump(), expected.dump());

    const auto requests = take_requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    // The query is form encoded: the space becomes "+", and each UTF-8 byte of a Cyrillic letter
    // its own escape, as in "А", bytes D0 90, giving %D0%90.
    EXPECT_EQ(requests[0].target,
              "/api/v1/users/search?q=%D0%90%D0%BD%D0%BD%D0%B0+%D0%9C%D0%B0%D1%80%D0%B8%D1%8F");
    EXPECT_EQ(requests[0].body, "");
}

TEST_F(UserLookupCommands, SearchReadsEveryUserStrictlyOrFailsAsAWhole) {
    sign_in();
    // Has no custom_id and one unknown member: the answer expected below fills in custom_id as
    // null and leaves "extra" out.
    const std::string valid =
        R"({"public_key":"k1","nickname":"A","avatar_url":"u","status_text":"s",)"
        R"("is_verified":true,"is_online":true,"last_seen":"now","extra":1})";
    // The refused bodies are, in order: an object in place of the list, a user without last_seen,
    // a null avatar_url, a numeric custom_id, a text as is_online, a repeated nickname, and no
    // JSON. The one without last_seen follows a valid user, which shows that one bad entry fails
    // the whole list.
    const struct {
        std::string body;
        std::string answer;  // empty: a reading failure
    } cases[] = {
        {"[]", "[]"},
        {"[" + valid + "]",
         R"([{"public_key":"k1","nickname":"A","avatar_url":"u","status_text":"s",)"
         R"("custom_id":null,"is_verified":true,"is_online":true,"last_seen":"now"}])"},
        {R"({"data":[]})", ""},
        {"[" + valid +
             R"(,{"public_key":"k2","nickname":"B","avatar_url":"","status_text":"",)"
             R"("is_verified":false,"is_online":false}])",
         ""},
        {R"([{"public_key":"k2","nickname":"B","avatar_url":null,"status_text":"",)"
         R"("is_verified":false,"is_online":false,"last_seen":""}])",
         ""},
        {R"([{"public_key":"k2","nickname":"B","avatar_url":"","status_text":"","custom_id":7,)"
         R"("is_verified":false,"is_online":false,"last_seen":""}])",
         ""},
        {R"([{"public_key":"k2","nickname":"B","avatar_url":"","status_text":"",)"
         R"("is_verified":false,"is_online":"no","last_seen":""}])",
         ""},
        {R"([{"public_key":"k2","nickname":"B","nickname":"C","avatar_url":"","status_text":"",)"
         R"("is_verified":false,"is_online":false,"last_seen":""}])",
         ""},
        {"<html>", ""},
    };
    for (const auto& c : cases) {
        // The path is scripted without its query, though the request carries "?q=x". An answer
        // serves one request, so every case scripts its own.
        server.script_next("GET", "/api/v1/users/search", ScriptedAnswer{200, c.body});
        if (c.answer.empty()) {
            EXPECT_TRUE(failure("server_search_users", {{"query", "x"}})
                            .starts_with("Parse search results: "))
                << c.body;
        } else {
            EXPECT_EQ(result("server_search_users", {{"query", "x"}}).dump(), c.answer) << c.body;
        }
    }
}

TEST_F(UserLookupCommands, LookUpCopiesTheVerifiedMarkOntoThatContactOnly) {
    // The two contacts start with opposite marks, so both taking a mark away and setting one can
    // be seen.
    TestIdentity carol;
    store_contact(peer.public_key, true);
    store_contact(carol.public_key, false);
    sign_in();

    // The devserver's own answer: the peer is not verified.
    const ordered_json fetched = result("server_get_user", {{"pkOrCustomId", peer.public_key}});
    EXPECT_EQ(fetched.at("public_key"), peer.public_key);
    EXPECT_EQ(fetched.at("is_verified"), false);
    EXPECT_EQ(verified_marks(),
              (std::map<std::string, bool>{{peer.public_key, false}, {carol.public_key, false}}));

    // A key that comes back as someone else's changes nobody.
    script_user(peer.public_key, ScriptedAnswer{200, user_body(carol.public_key, true)});
    EXPECT_EQ(result("server_get_user", {{"pkOrCustomId", peer.public_key}}).at("public_key"),
              carol.public_key);
    EXPECT_EQ(verified_marks()[carol.public_key], false);

    // A custom id names whoever the service says holds it.
    script_user("carol.c", ScriptedAnswer{200, user_body(carol.public_key, true)});
    // Run for its effect on the mark, which goes from false to true.
    result("server_get_user", {{"pkOrCustomId", "carol.c"}});
    EXPECT_EQ(verified_marks()[carol.public_key], true);

    // Failed look-ups leave the marks alone.
    script_user(carol.public_key, ScriptedAnswer{500, user_body(carol.public_key, false)});
    // The body is a complete user with the mark false, but the status decides first: the body is
    // quoted in the message and not applied.
    EXPECT_TRUE(failure("server_get_user", {{"pkOrCustomId", carol.public_key}})
                    .starts_with("Get user error 500 Internal Server Error: {"));
    script_user(carol.public_key, ScriptedAnswer{200, R"({"public_key":")" + carol.public_key +
                                                          R"(","is_verified":false})"});
    // This body has the key and the mark but lacks the other fields, so a mark must not be stored
    // before the whole user has been read.
    EXPECT_TRUE(failure("server_get_user", {{"pkOrCustomId", carol.public_key}})
                    .starts_with("Parse user: "));
    std::string repeated = user_body(carol.public_key, false);
    // Position 1 is just after the opening brace, so is_verified now appears twice, first true and
    // then false. A plain nlohmann parse would keep the last one without complaint.
    repeated.insert(1, R"("is_verified":true,)");
    script_user(carol.public_key, ScriptedAnswer{200, repeated});
    EXPECT_EQ(failure("server_get_user", {{"pkOrCustomId", carol.public_key}}),
              "Parse user: duplicate field `is_verified`");
    // Still true from the look-up of "carol.c". The three failed bodies end with the mark false,
    // so applying one of them would show here.
    EXPECT_EQ(verified_marks()[carol.public_key], true);

    // A user who is no contact is answered and stored nowhere.
    EXPECT_EQ(result("server_get_user", {{"pkOrCustomId", user.public_key}}).at("public_key"),
              user.public_key);
    EXPECT_EQ(verified_marks().size(), 2u);
}

TEST_F(UserLookupCommands, LookUpKeepsTheArgumentInOneSegmentAndShowsTheRefusal) {
    sign_in();
    // Unescaped, the slash would start another path segment and the question mark a query. The 404
    // is the devserver's own, and its body is appended to the message.
    EXPECT_EQ(failure("server_get_user", {{"pkOrCustomId", "a/b?c"}}),
              R"(Get user error 404 Not Found: {"error":"user not found"})");
    const auto requests = take_requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/api/v1/users/a%2Fb%3Fc");
}

TEST_F(UserLookupCommands, EachFailureHasItsText) {
    // `failed` is the prefix when the transfer breaks off, `unreadable` the one when a complete
    // answer can't be parsed.
    const struct {
        const char* command;
        json args;
        const char* path;
        const char* failed;
        const char* unreadable;
    } commands[] = {
        {"server_search_users", json{{"query", "a"}}, "/api/v1/users/search",
         "Search users failed: ", "Parse search results: "},
        {"server_get_user", json{{"pkOrCustomId", "bob"}}, "/api/v1/users/bob",
         "Get user failed: ", "Parse user: "},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.command);
        // Discards the previous pass's requests, so the emptiness check below covers this
        // command's two refusals: first with no client at all, then with a client that has no
        // token.
        take_requests();
        *app.app->app_state().server_client.lock() = nullptr;
        EXPECT_EQ(failure(c.command, c.args), "Not connected to server");
        install_client_without_token();
        EXPECT_EQ(failure(c.command, c.args), "Not authenticated");
        EXPECT_TRUE(take_requests().empty());

        sign_in();
        ScriptedAnswer cut{200, "[]"};
        cut.close_mid_answer = true;
        server.script_next("GET", c.path, cut);
        const std::string cut_failure = failure(c.command, c.args);
        EXPECT_TRUE(cut_failure.starts_with(c.failed)) << cut_failure;
        // Strictly longer than the prefix, so some cause has to follow it.
        EXPECT_GT(cut_failure.size(), std::strlen(c.failed));
        server.script_next("GET", c.path, ScriptedAnswer{200, "{\"public_key\":"});
        EXPECT_TRUE(failure(c.command, c.args).starts_with(c.unreadable));
    }
    server.script_next("GET", "/api/v1/users/search", ScriptedAnswer{403, "no"});
    // Unlike the look-up, the search leaves the answer's body ("no") out of its message.
    EXPECT_EQ(failure("server_search_users", {{"query", ""}}), "Search users error: 403 Forbidden");
    const auto requests = take_requests();
    ASSERT_FALSE(requests.empty());
    // An empty query is still sent, as "q=" with nothing after it. The record also holds the last
    // pass's requests, hence back().
    EXPECT_EQ(requests.back().target, "/api/v1/users/search?q=");
}

}  // namespace
}  // namespace lumora::testing
