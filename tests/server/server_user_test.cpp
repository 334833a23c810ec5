/*
 * Feeds JSON text to the parsers for one user and for a list of users, then checks either the JSON
 * written back or the exact refusal text. Bodies are built around one shared run of members, so a
 * case spells out only what it adds or leaves out. Refusals are compared as plain strings, with
 * the thrown error's text as the result.
 */
#include "server/server_user.hpp"

#include <gtest/gtest.h>

#include <string>

#include "common/error.hpp"

namespace lumora {
namespace {

// Has no braces and no `custom_id`, so a test can wrap it, append members after it or repeat it in
// an array.
const std::string user_members =
    R"("public_key":"k","nickname":"n","avatar_url":"a","status_text":"s",)"
    R"("is_verified":true,"is_online":false,"last_seen":"l")";

// A template because the two parsers return different types; the parsed value is dropped. An
// exception other than Error is not caught and fails the test.
template <class Parse>
std::string refusal(Parse parse, const std::string& body) {
    try {
        parse(body);
    } catch (const Error& error) {
        return error.what();
    }
    // Matches no expected text, so a body that is wrongly accepted shows up as a readable
    // mismatch.
    return "(accepted)";
}

TEST(ServerUser, ReadsTheUserAndWritesEveryMemberInOrder) {
    const std::string written =
        R"({"public_key":"k","nickname":"n","avatar_url":"a","status_text":"s","custom_id":null,)"
        R"("is_verified":true,"is_online":false,"last_seen":"l"})";
    for (const std::string& body :
         {"{" + user_members + "}", "{" + user_members + R"(,"custom_id":null,"x":1,"x":2})"}) {
        // An absent `custom_id` and a null one are both written as null. The unknown `x` is
        // ignored even when it comes twice, whereas a known member given twice is refused.
        // Comparing the dumped text checks the member order too.
        EXPECT_EQ(server_user_json(parse_server_user(body)).dump(), written) << body;
    }
    const ServerUser user = parse_server_user("{" + user_members + R"(,"custom_id":"kay"})");
    EXPECT_EQ(user.custom_id, "kay");
    EXPECT_EQ(parse_server_users("[{" + user_members + "},{" + user_members + "}]").size(), 2u);
}

TEST(ServerUser, RefusalsKeepTheTextsThePageShows) {
    // Some bodies have more than one fault, and the text names just one: with `public_key` as a
    // number the other members are missing too, yet the type is what gets reported.
    const struct {
        bool list;
        std::string body;
        std::string error;
    } cases[] = {
        {false, "[]", "invalid type: found array, expected a user object"},
        {false, R"({"public_key":1})",
         "invalid type for field `public_key`: found number, expected a string"},
        {false, "{" + user_members + R"(,"custom_id":7})",
         "invalid type for field `custom_id`: found number, expected a string"},
        {false, R"({"public_key":"k","nickname":1.5})",
         "invalid type for field `nickname`: found number, expected a string"},
        {false,
         R"({"public_key":"k","nickname":"n","avatar_url":"a","status_text":"s",)"
         R"("is_verified":true,"is_online":"no"})",
         "invalid type for field `is_online`: found string, expected a boolean"},
        {false,
         R"({"public_key":"k","nickname":"n","avatar_url":"a","status_text":"s",)"
         R"("is_verified":true,"is_online":false})",
         "missing field `last_seen`"},
        {false, "{" + user_members + R"(,"is_online":true})", "duplicate field `is_online`"},
        {true, R"({"data":[]})", "invalid type: found object, expected an array of users"},
        {true, "[{" + user_members + R"(},{"public_key":"k","nickname":"n","nickname":"m"}])",
         "duplicate field `nickname`"},
        {true, "[{" + user_members + "},5]", "invalid type: found number, expected a user object"},
    };
    for (const auto& c : cases) {
        // The choice is made between two calls, not two parsers, since the parsers' types differ.
        const std::string error =
            c.list ? refusal(parse_server_users, c.body) : refusal(parse_server_user, c.body);
        EXPECT_EQ(error, c.error) << c.body;
    }
}

}  // namespace
}  // namespace lumora
