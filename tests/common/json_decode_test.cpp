/*
 * Checks that the JSON decoders refuse a value of the wrong type or range with a DecodeError
 * instead of converting it. The as_ wrappers drop the decoded result, so decoders with different
 * return types share one std::function signature and can sit in the same table. The parameterised
 * suite runs that table and compares whole messages; the plain tests cover the accepted extremes,
 * lists, and the fault kind carried by the error.
 */
#include "common/json_decode.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace lumora {
namespace {

using nlohmann::json;

// One refused input: `decode` must throw for `value`, and the error text must equal `message` in
// full.
struct RefusalCase {
    const char* what;
    std::function<void(const json&)> decode;
    json value;
    std::string message;
};

// GoogleTest finds this by argument-dependent lookup and prints the label instead of the raw bytes
// of the struct. It has to stay in the namespace of RefusalCase to be found.
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.what;
}

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, RefuseInsteadOfConverting) {
    const auto& c = GetParam();
    try {
        c.decode(c.value);
        // Reached only when the decoder returned normally; the dump shows the value it let
        // through.
        FAIL() << c.what << " accepted " << c.value.dump();
    } catch (const json_decode::DecodeError& error) {
        // The right side is a std::string, so this compares characters and not pointers.
        EXPECT_EQ(error.what(), c.message) << c.what;
    }
}

void as_u32(const json& v) {
    json_decode::u32(v);
}
void as_i64(const json& v) {
    json_decode::i64(v);
}
void as_text(const json& v) {
    json_decode::text(v);
}
void as_boolean(const json& v) {
    json_decode::boolean(v);
}
void as_bytes(const json& v) {
    json_decode::bytes(v);
}

// "invalid type" goes with the wrong kind of JSON value, "invalid value" with an integer outside
// the range: 4294967296 is one above the largest u32. A float is the wrong kind even when whole,
// so 1.0 is no i64. Inside an array of bytes the message speaks of the element, hence "expected
// u8"; when the value is no array at all it says "expected a sequence".
INSTANTIATE_TEST_SUITE_P(
    OutOfType, Refusals,
    ::testing::Values(RefusalCase{"fraction", as_u32, json(1.5),
                                  "invalid type: floating point `1.5`, expected u32"},
                      RefusalCase{"negative", as_u32, json(-1),
                                  "invalid value: integer `-1`, expected u32"},
                      RefusalCase{"2^32", as_u32, json(4294967296ULL),
                                  "invalid value: integer `4294967296`, expected u32"},
                      RefusalCase{"digits as text", as_u32, json("5"),
                                  "invalid type: string \"5\", expected u32"},
                      RefusalCase{"whole float", as_i64, json(1.0),
                                  "invalid type: floating point `1.0`, expected i64"},
                      RefusalCase{"2^63", as_i64, json(9223372036854775808ULL),
                                  "invalid value: integer `9223372036854775808`, expected i64"},
                      RefusalCase{"null for text", as_text, json(nullptr),
                                  "invalid type: null, expected a string"},
                      RefusalCase{"number for text", as_text, json(5),
                                  "invalid type: integer `5`, expected a string"},
                      RefusalCase{"text for boolean", as_boolean, json("true"),
                                  "invalid type: string \"true\", expected a boolean"},
                      RefusalCase{"256 in bytes", as_bytes, json::array({1, 256, 3}),
                                  "invalid value: integer `256`, expected u8"},
                      RefusalCase{"-1 in bytes", as_bytes, json::array({-1}),
                                  "invalid value: integer `-1`, expected u8"},
                      RefusalCase{"fraction in bytes", as_bytes, json::array({0.5}),
                                  "invalid type: floating point `0.5`, expected u8"},
                      RefusalCase{"text for bytes", as_bytes, json("AAEC"),
                                  "invalid type: string \"AAEC\", expected a sequence"},
                      RefusalCase{"map for bytes", as_bytes, json::object(),
                                  "invalid type: map, expected a sequence"}));

TEST(JsonDecode, AcceptsTheWholeRangeOfEachType) {
    EXPECT_EQ(json_decode::u32(json(0)), 0u);
    EXPECT_EQ(json_decode::u32(json(4294967295ULL)), 4294967295u);
    // The literal 9223372036854775808 does not fit a signed 64-bit type, so the minimum is written
    // as -9223372036854775807 - 1.
    EXPECT_EQ(json_decode::i64(json(-9223372036854775807LL - 1)), INT64_MIN);
    EXPECT_EQ(json_decode::i64(json(9223372036854775807LL)), INT64_MAX);
    EXPECT_EQ(json_decode::bytes(json::array({0, 127, 255})),
              (std::vector<std::uint8_t>{0, 127, 255}));
    // An empty array is a valid, empty byte string and not a refusal.
    EXPECT_TRUE(json_decode::bytes(json::array()).empty());
    EXPECT_EQ(json_decode::text(json("Привет")), "Привет");
    EXPECT_FALSE(json_decode::boolean(json(false)));
    // Null passes through `any`, while `text` refuses it in the table above.
    EXPECT_EQ(json_decode::any(json(nullptr)), json(nullptr));
}

TEST(JsonDecode, ListsDecodeEveryElementWithTheirDecoder) {
    EXPECT_EQ(json_decode::list(json::array({"a", "b"}), json_decode::text),
              (std::vector<std::string>{"a", "b"}));
    // The first element is good, so the throw shows that checking goes on past it and that one bad
    // element refuses the whole list.
    EXPECT_THROW(json_decode::list(json::array({"a", 1}), json_decode::text),
                 json_decode::DecodeError);
}

// A caller can tell the two faults apart without reading the message. For u32, 1.0 is a fault of
// type although the number one would fit; -1 is a fault of value. An array holding 256 is also a
// fault of value, because the array itself is the right type and only its element is too large.
TEST(JsonDecode, RefusalsTellAWrongTypeFromAValueOutOfRange) {
    const struct {
        std::function<void(const json&)> decode;
        json value;
        json_decode::Fault fault;
    } cases[] = {
        {as_u32, json(1.0), json_decode::Fault::type},
        {as_u32, json("1"), json_decode::Fault::type},
        {as_u32, json(-1), json_decode::Fault::value},
        {as_i64, json(9223372036854775808ULL), json_decode::Fault::value},
        {as_bytes, json("AA"), json_decode::Fault::type},
        {as_bytes, json::array({256}), json_decode::Fault::value},
    };
    for (const auto& c : cases) {
        try {
            c.decode(c.value);
            // Records the failure and goes on, so the remaining cases still run.
            ADD_FAILURE() << "accepted " << c.value.dump();
        } catch (const json_decode::DecodeError& error) {
            EXPECT_EQ(error.fault(), c.fault) << c.value.dump();
        }
    }
}

}  // namespace
}  // namespace lumora
