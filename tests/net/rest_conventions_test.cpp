/*
 * Checks the helpers that turn values into request text and service replies into readable text.
 * The encoding tests fix how one value becomes a path segment, a form value or a query value; the
 * URL tests then build on them, because a placeholder filled from a template must still come out
 * as exactly one segment. The remaining tests cover the reply side: status line, body text and the
 * unwrapping of JSON `data`. The functions are called directly, with no server or shared state.
 */
#include "net/rest_conventions.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/error.hpp"

namespace lumora {
namespace {

TEST(PathSegment, KeepsUnreservedAndEncodesEverythingElse) {
    const struct {
        std::string value;
        std::string encoded;
    } cases[] = {
        {"5HueCGU8rMjxEXxiPuD5BDku4MkFqeZyd4dZ1jvhTVqvbTLvyTJ",
         "5HueCGU8rMjxEXxiPuD5BDku4MkFqeZyd4dZ1jvhTVqvbTLvyTJ"},
        {"42", "42"},
        {"0b9a3c1e-7d2f-4e55-9a1b-000000000001", "0b9a3c1e-7d2f-4e55-9a1b-000000000001"},
        {"a/b", "a%2Fb"},
        {"a?b#c", "a%3Fb%23c"},
        {"x y%", "x%20y%25"},
        {"..a", "..a"},
        {"~_.-", "~_.-"},
        {"\xD0\xB6", "%D0%B6"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encode_path_segment(c.value), c.encoded) << c.value;
    }
}

TEST(PathSegment, RefusesValuesThatWouldLeaveTheirSegment) {
    // A dot is an unreserved character, so "." and ".." would pass through encoding unchanged and
    // then be resolved as path steps; an empty value would leave two slashes together. "..a" is an
    // ordinary name and is accepted in the table above.
    for (const std::string value : {"", ".", ".."}) {
        try {
            encode_path_segment(value);
            ADD_FAILURE() << "accepted '" << value << "'";
        } catch (const Error& error) {
            EXPECT_STREQ(error.what(), "Invalid path segment");
        }
    }
}

TEST(FormValue, EncodesABlankAsPlusAndEverythingElseLikeAQueryValue) {
    // A blank becomes +, so a real + has to become %2B or it would read back as a blank.
    const struct {
        std::string value;
        std::string encoded;
    } cases[] = {
        {"", ""},
        {"Анна Мария", "%D0%90%D0%BD%D0%BD%D0%B0+%D0%9C%D0%B0%D1%80%D0%B8%D1%8F"},
        {"a+b c&d=e", "a%2Bb+c%26d%3De"},
        {"bob_1.x~", "bob_1.x~"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encode_form_value(c.value), c.encoded) << c.value;
    }
    // The query encoder writes the same blank as %20, so the two functions are not
    // interchangeable.
    EXPECT_EQ(encode_query_value("a b"), "a%20b");
}

TEST(ApiUrl, FillsEachNamedSegmentWithOneSegment) {
    // The slashes inside the value become %2F, so its ".." cannot climb out of the chats path.
    EXPECT_EQ(
        api_url("https://svc.example", "/api/v1/chats/{chatId}/messages", {{"chatId", "a/../b"}}),
        "https://svc.example/api/v1/chats/a%2F..%2Fb/messages");
    // The values are listed in the opposite order to the template: they are matched by name, not
    // by position.
    EXPECT_EQ(api_url("http://127.0.0.1:1", "/api/v1/orgs/{orgId}/channels/{channelId}",
                      {{"channelId", "c?"}, {"orgId", "o 1"}}),
              "http://127.0.0.1:1/api/v1/orgs/o%201/channels/c%3F");
    EXPECT_EQ(api_url("https://svc.example", "/api/v1/auth/challenge"),
              "https://svc.example/api/v1/auth/challenge");
    EXPECT_THROW(api_url("https://svc.example", "/api/v1/users/{id}", {{"id", ".."}}), Error);
    // A segment without its value is a fault of the caller, not of the value.
    EXPECT_THROW(api_url("https://svc.example", "/api/v1/users/{id}"), std::logic_error);
}

TEST(FillPath, AsksForEachSegmentInOrder) {
    std::vector<std::string> asked;
    // The callback appends a raw "#", and its arrival as %23 shows that fill_path does the
    // encoding itself. The key "one" is asked for twice, so answers are not remembered between
    // placeholders.
    const std::string path = fill_path("/a/{one}/b/{two}/{one}", [&](std::string_view key) {
        asked.emplace_back(key);
        return std::string(key) + "#";
    });
    EXPECT_EQ(path, "/a/one%23/b/two%23/one%23");
    EXPECT_EQ(asked, (std::vector<std::string>{"one", "two", "one"}));
    // The callback throws if it is called, which proves that a template without placeholders never
    // asks.
    EXPECT_EQ(fill_path("/plain", [](std::string_view) -> std::string { throw Error("asked"); }),
              "/plain");
}

TEST(StatusText, StandardReasonPhraseOrUnknown) {
    const struct {
        unsigned status;
        const char* text;
    } cases[] = {
        {200, "200 OK"},
        {401, "401 Unauthorized"},
        {404, "404 Not Found"},
        {500, "500 Internal Server Error"},
        {300, "300 Multiple Choices"},
        {299, "299 <unknown status code>"},
        {599, "599 <unknown status code>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(status_text(c.status), c.text);
}

TEST(BodyText, ReplacesInvalidUtf8AndKeepsTheRest) {
    EXPECT_EQ(body_text("nope"), "nope");
    EXPECT_EQ(body_text("\xD0\xBD\xD0\xB5\xD1\x82"), "\xD0\xBD\xD0\xB5\xD1\x82");
    // The literal is split because a following "b" would be read as part of the hex escape. The
    // one bad byte becomes U+FFFD, which is EF BF BD in UTF-8.
    EXPECT_EQ(body_text("a\xFF"
                        "b"),
              "a\xEF\xBF\xBD"
              "b");
    // The explicit length of 6 keeps the NUL, where a plain C string would end.
    EXPECT_EQ(body_text(std::string("q\"\\\n\0z", 6)), std::string("q\"\\\n\0z", 6));
    EXPECT_EQ(body_text(""), "");
}

TEST(DataMember, UnwrapsOrGivesNull) {
    EXPECT_EQ(data_member(nlohmann::json{{"data", {1, 2}}}), nlohmann::json({1, 2}));
    EXPECT_TRUE(data_member(nlohmann::json{{"other", 1}}).is_null());
    // An array has no members to look up, yet the answer is null and not an exception.
    EXPECT_TRUE(data_member(nlohmann::json::array({1})).is_null());
}

}  // namespace
}  // namespace lumora
