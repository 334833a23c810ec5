/*
 * Checks the parser that packs arrays of byte values into binary while it reads, but only at one
 * given depth. The plain parsers serve as the measure: apart from the packed member the result
 * must equal theirs, and failures must carry the same text.
 */
#include "common/json_byte_arrays.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/error.hpp"
#include "common/json_depth.hpp"

namespace lumora {
namespace {

using nlohmann::json;

constexpr int member_depth = 2;  // {cmd, args: {key: [...]}}

std::vector<std::uint8_t> bytes_at(const json& message, const char* key) {
    const json& value = message.at("args").at(key);
    EXPECT_TRUE(value.is_binary()) << value.dump();
    // get_binary() throws on any other type, so a value left unpacked is reported above and ends
    // here as empty bytes.
    if (!value.is_binary())
        return {};
    return std::vector<std::uint8_t>(value.get_binary());
}

TEST(JsonByteArrays, AnArgumentOfBytesIsPackedAndEverythingElseStaysAsItWas) {
    const std::string text =
        R"({"cmd":"c","args":{"data":[0,1,255],"mixed":[1,300],"signed":[1,-1],)"
        R"("texts":["a"],"empty":[],"nested":[[1]],"late":[1,2,"x"],)"
        R"("payload":{"deep":[1,2]},"n":5},"top":[1,2]})";
    // Only `data` qualifies. 300 and -1 fit no byte, `late` goes wrong only at its third item,
    // after two that fit, and `deep` and `top` lie one level below and above the packed depth.
    const json parsed = parse_untrusted_json_with_byte_arrays(text, member_depth);
    EXPECT_EQ(bytes_at(parsed, "data"), (std::vector<std::uint8_t>{0, 1, 255}));
    // Each of these reads back exactly as the DOM parser reads it.
    json expected = json::parse(text);
    // Takes the packed member over from the result, so the comparison covers everything else.
    expected["args"]["data"] = parsed["args"]["data"];
    EXPECT_EQ(parsed, expected);
    EXPECT_TRUE(parsed["args"]["payload"]["deep"].is_array());
    EXPECT_TRUE(parsed["top"].is_array());
    EXPECT_EQ(byte_array_as_numbers(parsed["args"]["data"]), json::parse("[0,1,255]"));
}

TEST(JsonByteArrays, FailsAsTheBoundedParserDoes) {
    for (const std::string text : {"", "{", R"({"a":[1,2)", "[1] 2", "{\"a\":01}"}) {
        SCOPED_TRACE(text);
        // Holds the bounded parser's message; the byte array parser has to fail with the very same
        // one.
        std::string dom_text;
        try {
            parse_untrusted_json(text);
        } catch (const Error& error) {
            dom_text = error.what();
        }
        try {
            parse_untrusted_json_with_byte_arrays(text, member_depth);
            ADD_FAILURE() << "parsed";
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()), dom_text);
        }
    }
    // One level over the limit is refused, while nesting of exactly max_json_depth still parses.
    const std::string deep =
        std::string(max_json_depth + 1, '[') + std::string(max_json_depth + 1, ']');
    EXPECT_THROW(parse_untrusted_json_with_byte_arrays(deep, member_depth), Error);
    const std::string deepest = std::string(max_json_depth, '[') + std::string(max_json_depth, ']');
    EXPECT_EQ(parse_untrusted_json_with_byte_arrays(deepest, member_depth), json::parse(deepest));
}

}  // namespace
}  // namespace lumora
