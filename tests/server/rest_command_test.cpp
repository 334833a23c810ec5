// What a row of the REST-command kit sends and answers, against a scripted service.
#include "server/rest_command.hpp"

#include <gtest/gtest.h>

#include "common/error.hpp"
#include "server/server_client.hpp"
#include "support/run_coroutine.hpp"
#include "support/scripted_http_server.hpp"

namespace lumora {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using testing::run_coroutine;
using testing::ScriptedHttpServer;

// `name` is what goes on the wire and `key` is the argument it is taken from, so the argument
// "query" is sent as "q". The order of the rows is the order in the URL. A row without a kind is a
// required text, and a fixed one takes no argument at all. "from" says nothing about absence and
// is then dropped from the query, whereas "sort" falls back to "new".
constexpr RestMember every_query_kind[] = {
    {.name = "q", .key = "query"},
    {.name = "mine", .key = "mine", .kind = ArgKind::boolean},
    {.name = "offset", .key = "offset", .kind = ArgKind::count},
    {.name = "from", .key = "from", .kind = ArgKind::optional_text},
    {.name = "sort",
     .key = "sort",
     .kind = ArgKind::optional_text,
     .when_absent = WhenAbsent::fallback,
     .text = "new"},
    {.name = "limit", .kind = ArgKind::fixed, .text = "50"},
};

// The body counterpart of the table above, with one difference to keep in mind: an optional text
// that says nothing about absence is sent as null here ("note"), and has to ask for `left_out` to
// be dropped ("slug"). The `any` kind takes whatever JSON it is given, null included, but the
// argument must be there.
constexpr RestMember every_body_kind[] = {
    {.name = "name", .key = "name"},
    {.name = "note", .key = "note", .kind = ArgKind::optional_text},
    {.name = "slug",
     .key = "slug",
     .kind = ArgKind::optional_text,
     .when_absent = WhenAbsent::left_out},
    {.name = "type",
     .key = "type",
     .kind = ArgKind::optional_text,
     .when_absent = WhenAbsent::fallback,
     .text = "text"},
    {.name = "private", .key = "isPrivate", .kind = ArgKind::boolean},
    {.name = "days", .key = "days", .kind = ArgKind::count},
    {.name = "extra", .key = "extra", .kind = ArgKind::any},
    {.name = "kind", .kind = ArgKind::fixed, .text = "reply"},
};

// The names in braces are arguments too and are taken from the same set as the query members. No
// texts are given, so the status is not tested; the answer is what stands under `data`.
constexpr RestCommand listing{.name = "list_things",
                              .method = "GET",
                              .path = "/api/v1/orgs/{orgId}/things/{thingId}",
                              .query = every_query_kind,
                              .answer = rest_answer::data};
// Differs from `data` in that `data` has to be an object; anything else is a failure.
constexpr RestCommand members_change{.name = "change_thing",
                                     .method = "PATCH",
                                     .path = "/api/v1/things/{thingId}",
                                     .body = RestBody::members,
                                     .members = every_body_kind,
                                     .answer = rest_answer::record};
// Names no answer kind, so the command yields null and leaves the body unread.
constexpr RestCommand empty_change{.name = "touch_thing",
                                   .method = "POST",
                                   .path = "/api/v1/things/{thingId}/touch",
                                   .body = RestBody::empty_object};
// The value of the argument "payload" becomes the whole body, with no member table in between.
constexpr RestCommand argument_change{.name = "put_thing",
                                      .method = "PUT",
                                      .path = "/api/v1/things",
                                      .body = RestBody::argument,
                                      .body_argument = "payload",
                                      .answer = rest_answer::relay};

class RestCommandTest : public ::testing::Test {
  protected:
    RestCommandTest() : client_(options(server_.base())) { client_.set_session("tok-1", "A"); }

    static ServerClientOptions options(std::string base) {
        ServerClientOptions options;
        options.rest_base = std::move(base);
        options.websocket_url = "ws://127.0.0.1:1/ws";
        options.timeout = std::chrono::seconds(5);
        return options;
    }

    // Sends arguments the way a caller does, wrapped with the command's name. The result is an
    // ordered_json, which keeps the member order of the service's answer.
    ordered_json run(const RestCommand& command, json args) {
        const CommandArgs command_args(std::string(command.name), std::move(args));
        return run_coroutine(run_rest_command(client_, command, command_args));
    }

    // Bad arguments and bad answers come back by the same route; "" means that the command
    // succeeded.
    std::string failure(const RestCommand& command, json args) {
        try {
            run(command, std::move(args));
            return "";
        } catch (const Error& error) {
            return error.what();
        }
    }

    // Declared before client_, whose options need the address of a server that is already built.
    ScriptedHttpServer server_;
    ServerClient client_;
};

TEST_F(RestCommandTest, AQueryHoldsEachMemberAsItsKindSays) {
    // Chosen to show two encodings side by side: a space in a path value becomes "%20", while in a
    // query value it becomes "+".
    const json ids{{"orgId", "o/1"}, {"thingId", "t 1"}};
    // False, zero and empty text are values and are sent: "q=" and "offset=0" stay in the URL. An
    // argument given as null counts as absent, so in the last row "from" disappears and "sort"
    // becomes "new". The offset 4294967295 is the largest 32-bit unsigned number and must arrive
    // without wrapping.
    const struct {
        json args;
        std::string query;
    } cases[] = {
        {{{"query", "a b&c"}, {"mine", true}, {"offset", 0}},
         "?q=a+b%26c&mine=true&offset=0&sort=new&limit=50"},
        {{{"query", ""},
          {"mine", false},
          {"offset", 4294967295u},
          {"from", "2026-01-01"},
          {"sort", "old"}},
         "?q=&mine=false&offset=4294967295&from=2026-01-01&sort=old&limit=50"},
        {{{"query", "x"}, {"mine", false}, {"offset", 1}, {"from", nullptr}, {"sort", nullptr}},
         "?q=x&mine=false&offset=1&sort=new&limit=50"},
    };
    for (const auto& c : cases) {
        json args = c.args;
        // Merged in for the path; the ids must not turn up in the query as well, which the full
        // comparison of the target shows.
        args.update(ids);
        server_.answer_next("200 OK", R"({"data":[1]})");
        EXPECT_EQ(run(listing, args), ordered_json::array({1})) << c.args;
        const auto request = server_.requests().back();
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.target, "/api/v1/orgs/o%2F1/things/t%201" + c.query) << c.args;
        EXPECT_EQ(request.body, "");
        EXPECT_EQ(request.headers.count("content-type"), 0u);
    }
}

TEST_F(RestCommandTest, ABodyHoldsEachMemberAsItsKindSays) {
    // In the first row the three optional texts are missing, and each shows its own rule: "note"
    // is null, "slug" is gone, "type" is "text". The argument "isPrivate" is sent as "private",
    // and "kind" is added without being asked for.
    const struct {
        json args;
        json body;
    } cases[] = {
        {{{"name", "N"}, {"isPrivate", false}, {"days", 7}, {"extra", {{"k", {1, 2}}}}},
         {{"name", "N"},
          {"note", nullptr},
          {"type", "text"},
          {"private", false},
          {"days", 7},
          {"extra", {{"k", {1, 2}}}},
          {"kind", "reply"}}},
        {{{"name", ""},
          {"note", "n"},
          {"slug", "s"},
          {"type", "poll"},
          {"isPrivate", true},
          {"days", 0},
          {"extra", nullptr}},
         {{"name", ""},
          {"note", "n"},
          {"slug", "s"},
          {"type", "poll"},
          {"private", true},
          {"days", 0},
          {"extra", nullptr},
          {"kind", "reply"}}},
    };
    for (const auto& c : cases) {
        json args = c.args;
        // Used for the path only: the expected bodies have no such member, and an extra one would
        // break the comparison.
        args["thingId"] = "t1";
        server_.answer_next("200 OK", R"({"data":{"id":"t1"}})");
        EXPECT_EQ(run(members_change, args), (ordered_json{{"id", "t1"}})) << c.args;
        const auto request = server_.requests().back();
        EXPECT_EQ(request.method, "PATCH");
        EXPECT_EQ(request.target, "/api/v1/things/t1");
        EXPECT_EQ(request.headers.at("content-type"), "application/json");
        // Compared as parsed JSON, so the order of members in the body does not matter.
        EXPECT_EQ(json::parse(request.body), c.body) << c.args;
    }

    server_.answer_next("200 OK", "ignored");
    // The answer "ignored" is not JSON, yet the command succeeds, as nothing tries to read it.
    EXPECT_EQ(run(empty_change, {{"thingId", "t1"}}), nullptr);
    EXPECT_EQ(server_.requests().back().body, "{}");

    // The null and the list inside show that the payload is passed on unchanged; the rules for
    // absent members do not apply to it.
    const json payload{{"title", "T"}, {"due", nullptr}, {"tags", {"a"}}};
    server_.answer_next("201 Created", R"({"id":3})");
    // `relay` returns the whole answer, without looking for `data` in it.
    EXPECT_EQ(run(argument_change, {{"payload", payload}}), (ordered_json{{"id", 3}}));
    EXPECT_EQ(json::parse(server_.requests().back().body), payload);
}

TEST_F(RestCommandTest, AMistypedArgumentSendsNothing) {
    // A complete and valid set; each row spoils one argument of it, so the failure can only name
    // that one.
    const json listing_args{
        {"orgId", "o"}, {"thingId", "t"}, {"query", "q"}, {"mine", true}, {"offset", 0}};
    // Both helpers take the set by value, so a changed copy does not spill over into the next row.
    const auto with = [](json args, const std::string& key, json value) {
        args[key] = std::move(value);
        return args;
    };
    const auto without = [](json args, const std::string& key) {
        args.erase(key);
        return args;
    };
    const json change_args{
        {"thingId", "t1"}, {"name", "N"}, {"isPrivate", false}, {"days", 1}, {"extra", 1}};
    // Being optional allows an argument to be absent, not to have another type: the number 3 for
    // "from" and false for "slug" are refused. A count must not be negative, and a missing path
    // argument is reported just like a missing member.
    const struct {
        const RestCommand& command;
        json args;
        std::string key;
    } cases[] = {
        {listing, without(listing_args, "thingId"), "thingId"},
        {listing, with(listing_args, "thingId", 5), "thingId"},
        {listing, with(listing_args, "mine", "yes"), "mine"},
        {listing, with(listing_args, "offset", -1), "offset"},
        {listing, with(listing_args, "from", 3), "from"},
        {members_change, without(change_args, "extra"), "extra"},
        {members_change, with(change_args, "slug", false), "slug"},
        {argument_change, json::object(), "payload"},
    };
    for (const auto& c : cases) {
        // Only the start is compared, up to the closing backquote after the key; the explanation
        // that follows is left open.
        EXPECT_TRUE(failure(c.command, c.args).starts_with("invalid args `" + c.key + "`"))
            << c.args;
    }
    // A string is the right type here, so the refusal comes from building the path and carries
    // that step's text.
    EXPECT_EQ(failure(empty_change, {{"thingId", ".."}}), "Invalid path segment");
    // Covers every failing command above at once: arguments are read before anything goes out.
    EXPECT_TRUE(server_.requests().empty());
}

TEST_F(RestCommandTest, TheAnswerKindsReadTheAcceptedAnswer) {
    const RestCommand relay_or_null{.name = "end_thing",
                                    .method = "DELETE",
                                    .path = "/api/v1/things",
                                    .texts = {.refusal_form = RefusalForm::error_member},
                                    .answer = rest_answer::relay_or_null};
    // An empty body stands for null with this kind, so a 204 counts as a normal end.
    server_.answer_next("204 No Content", "");
    EXPECT_EQ(run(relay_or_null, json::object()), nullptr);
    server_.answer_next("200 OK", R"({"ok":true})");
    EXPECT_EQ(run(relay_or_null, json::object()), (ordered_json{{"ok", true}}));
    server_.answer_next("404 Not Found", R"({"error":"no such thing"})");
    EXPECT_EQ(failure(relay_or_null, json::object()), "no such thing");

    // A record must be an object: a view must not receive null as a new item.
    for (const char* body : {R"({"data":null})", R"({"data":[1]})", R"({"ok":1})", "[]"}) {
        server_.answer_next("200 OK", body);
        // The four bodies are `data` as null, `data` as a list, no `data`, and a list as the whole
        // answer. They all fail with the same text, so a caller cannot tell them apart.
        EXPECT_EQ(
            failure(
                members_change,
                {{"thingId", "t"}, {"name", "N"}, {"isPrivate", false}, {"days", 1}, {"extra", 1}}),
            "Пустой ответ сервера")
            << body;
    }

    // With no refusal form a reading takes the answer whatever its status.
    server_.answer_next("500 Internal Server Error", R"({"data":{"partial":true}})");
    // The first test got a list from the same command; `data` hands on whatever type it finds.
    EXPECT_EQ(
        run(listing,
            {{"orgId", "o"}, {"thingId", "t"}, {"query", "q"}, {"mine", true}, {"offset", 0}}),
        (ordered_json{{"partial", true}}));

    // Nothing reads no body at all, so a broken one does not matter.
    server_.answer_next("200 OK", "not json");
    EXPECT_EQ(run(empty_change, {{"thingId", "t"}}), nullptr);
    // A parse text names the step; without one the reader's own text stays.
    const RestCommand labelled{.name = "get_thing",
                               .method = "GET",
                               .path = "/api/v1/thing",
                               .texts = {.parse = "Parse thing"},
                               .answer = rest_answer::relay};
    server_.answer_next("200 OK", "not json");
    EXPECT_TRUE(failure(labelled, json::object()).starts_with("Parse thing: "));
    server_.answer_next("200 OK", "not json");
    // The payload is the bare number 1, which is accepted as a body, so the failure comes from
    // reading the answer and not from the arguments.
    const std::string own = failure(argument_change, {{"payload", 1}});
    EXPECT_FALSE(own.empty());
    EXPECT_FALSE(own.starts_with("Parse"));
}

}  // namespace
}  // namespace lumora
