/*
 * Checks two lenient lookups: find_member gives a pointer to the member or null, and text_member
 * gives its text or a fallback. A value that is no object is treated like an object without the
 * member.
 */
#include "common/json_member.hpp"

#include <gtest/gtest.h>

namespace lumora {
namespace {

using nlohmann::json;

TEST(JsonMember, TextIsTheFallbackUnlessTheObjectHoldsATextOfThatName) {
    struct Case {
        json value;
        const char* expected;
    };
    // Empty text is still text and is returned as it is. The array case holds "name" as an
    // element, which is no member.
    const Case cases[] = {
        {{{"name", "Аня"}}, "Аня"},
        {{{"name", ""}}, ""},
        {{{"other", "x"}}, "none"},
        {{{"name", 7}}, "none"},
        {{{"name", nullptr}}, "none"},
        {{{"name", {{"name", "inner"}}}}, "none"},
        {json::array({"name", "x"}), "none"},
        {json("name"), "none"},
        {json(nullptr), "none"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text_member(c.value, "name", "none"), c.expected) << c.value.dump();
    EXPECT_EQ(text_member(json::object(), "name"), "");
}

TEST(JsonMember, FindsAMemberOfAnObjectOnly) {
    const json object{{"a", 1}};
    // Stops the test on null, because the next line dereferences the pointer.
    ASSERT_NE(find_member(object, "a"), nullptr);
    EXPECT_EQ(*find_member(object, "a"), 1);
    EXPECT_EQ(find_member(object, "b"), nullptr);
    EXPECT_EQ(find_member(json::array({"a"}), "a"), nullptr);
    EXPECT_EQ(find_member(json(nullptr), "a"), nullptr);
}

}  // namespace
}  // namespace lumora
