/*
 * Checks that JSON text is refused once its containers nest deeper than max_json_depth, and that
 * faults in the text surface as lumora::Error. Most texts go to both parse_untrusted_json and
 * json_record::parse_text, which holds the two readers to the same error type.
 */
#include "common/json_depth.hpp"

#include <gtest/gtest.h>

#include <string>

#include "common/error.hpp"
#include "common/json_record_text.hpp"

namespace lumora {
namespace {

// `levels` containers, one inside the other, around a number.
std::string nested(std::size_t levels, bool objects) {
    // nested(2, true) gives {"a":{"a":1}} and nested(2, false) gives [[1]].
    std::string text;
    for (std::size_t i = 0; i < levels; ++i)
        text += objects ? R"({"a":)" : "[";
    text += "1";
    for (std::size_t i = 0; i < levels; ++i)
        text += objects ? "}" : "]";
    return text;
}

TEST(JsonDepth, TextFromOutsideNestsAtMostTheBound) {
    const auto limit = static_cast<std::size_t>(max_json_depth);
    for (const bool objects : {false, true}) {
        EXPECT_NO_THROW(parse_untrusted_json(nested(limit, objects))) << objects;
        // One level past the bound pins the limit exactly; 200,000 levels could exhaust the stack
        // of a reader that recursed once per level.
        for (const std::size_t levels : {limit + 1, std::size_t{200'000}}) {
            try {
                parse_untrusted_json(nested(levels, objects));
                ADD_FAILURE() << levels << " levels were taken";
            } catch (const Error& error) {
                EXPECT_STREQ(error.what(), "JSON nested too deeply");
            }
        }
    }
    // Depth, not size, is what counts.
    std::string wide = "[1";
    // Starts at 1 because "[1" already holds the first element: 99,999 repeats make 100,000.
    for (int i = 1; i < 100'000; ++i)
        wide += ",1";
    EXPECT_EQ(parse_untrusted_json(wide + "]").size(), 100'000u);
}

TEST(JsonDepth, TheRecordReaderRefusesDeepTextToo) {
    EXPECT_NO_THROW(json_record::parse_text(nested(10, true), nullptr));
    EXPECT_THROW(json_record::parse_text(nested(200'000, false), nullptr), Error);
}

TEST(JsonDepth, EveryFaultOfTheReaderComesOutAsTheOneErrorType) {
    // In turn: a number too large for a double, alone and nested, an unfinished object, empty
    // text, a lone surrogate escape, a raw byte that is not UTF-8, and two values in one text.
    const std::string texts[] = {"1e999",       R"({"a":[-1e999]})", "{\"a\":", "",
                                 "\"\\ud800\"", "\"\xff\"",          "[1] [2]"};
    const auto kind_of_fault = [](auto parse) -> std::string {
        try {
            parse();
            return "taken";
        } catch (const Error& error) {
            // This handler comes first, so only foreign exception types reach the next one and are
            // reported with their message.
            return std::string(error.what()).empty() ? "no text" : "lumora::Error";
        } catch (const std::exception& error) {
            return std::string("another type: ") + error.what();
        }
    };
    for (const auto& text : texts) {
        EXPECT_EQ(kind_of_fault([&] { parse_untrusted_json(text); }), "lumora::Error") << text;
        EXPECT_EQ(kind_of_fault([&] { json_record::parse_text(text, nullptr); }), "lumora::Error")
            << text;
    }
}

TEST(JsonDepth, OtherFaultsKeepTheParsersMessage) {
    try {
        parse_untrusted_json("{\"a\":");
        ADD_FAILURE() << "unfinished text was taken";
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("parse error"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace lumora
