/*
 * Fixes how CommandArgs reads the arguments of a command and the exact text of each refusal. The
 * tests build arguments from JSON or from raw bytes, read them through the typed getters, and
 * compare either the value or the message caught by refusal(). A message names the key and the
 * command first and then gives the reason, and it is compared whole, so a change of wording in the
 * readers shows up here.
 */
#include "app/command_args.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace lumora {
namespace {

using nlohmann::json;

// Turns the outcome of a read into text. A read that succeeds gives "(accepted)", which then
// differs from the expected message. Only Error is caught; another exception type leaves the
// helper and fails the test.
std::string refusal(const std::function<void()>& read) {
    try {
        read();
    } catch (const Error& error) {
        return error.what();
    }
    return "(accepted)";
}

TEST(CommandArgs, MissingRequiredKeyNamesKeyAndCommand) {
    CommandArgs args("send_message", json{{"text", "hi"}, {"replyTo", nullptr}});
    // The missing key is reported by the read, not by the constructor, which takes the arguments
    // as they are.
    EXPECT_EQ(refusal([&] { args.text("recipientPk"); }),
              "invalid args `recipientPk` for command `send_message`: command send_message missing "
              "required key recipientPk");
}

TEST(CommandArgs, MistypedValueCarriesTheReadersMessage) {
    struct Case {
        json args;
        std::function<void(const CommandArgs&)> read;
        std::string text;
    };
    // A JSON value of the wrong kind is an "invalid type", and an integer outside the range is an
    // "invalid value". So 1.5 fails by type, while -1 and 4294967296, one more than the largest
    // u32, fail by value. The text "7" is not converted to a number, and a single element of 256
    // refuses the whole byte array.
    const Case cases[] = {
        {json{{"chatId", "7"}}, [](const CommandArgs& a) { a.i64("chatId"); },
         "invalid args `chatId` for command `c`: invalid type: string \"7\", expected i64"},
        {json{{"limit", 1.5}}, [](const CommandArgs& a) { a.u32("limit"); },
         "invalid args `limit` for command `c`: invalid type: floating point `1.5`, expected u32"},
        {json{{"limit", -1}}, [](const CommandArgs& a) { a.u32("limit"); },
         "invalid args `limit` for command `c`: invalid value: integer `-1`, expected u32"},
        {json{{"limit", 4294967296ULL}}, [](const CommandArgs& a) { a.u32("limit"); },
         "invalid args `limit` for command `c`: invalid value: integer `4294967296`, expected u32"},
        {json{{"data", {0, 256}}}, [](const CommandArgs& a) { a.bytes("data"); },
         "invalid args `data` for command `c`: invalid value: integer `256`, expected u8"},
        {json{{"search", 3}}, [](const CommandArgs& a) { a.optional_text("search"); },
         "invalid args `search` for command `c`: invalid type: integer `3`, expected a string"},
        {json::array({1}), [](const CommandArgs& a) { a.text("name"); },
         "invalid args `name` for command `c`: invalid type: sequence, expected a map"},
    };
    for (const auto& c : cases) {
        // Built outside refusal(), so the case with an array in place of an object also shows that
        // the constructor accepts it and the first read refuses it.
        CommandArgs args("c", c.args);
        EXPECT_EQ(refusal([&] { c.read(args); }), c.text) << c.args.dump();
    }
}

TEST(CommandArgs, BytesPayloadIsRefusedForEveryKeyRead) {
    // Raw bytes have no members, so a read by key has nothing to look in and says so instead of
    // calling the key missing.
    CommandArgs args("server_upload_org_file", std::vector<std::uint8_t>{1, 2, 3});
    EXPECT_EQ(refusal([&] { args.text("orgId"); }),
              "invalid args `orgId` for command `server_upload_org_file`: command "
              "server_upload_org_file expected a value for key orgId but the IPC call used a bytes "
              "payload");
}

TEST(CommandArgs, OptionalIsEmptyWhenAbsentOrNull) {
    // A null and an absent key both give nullopt, but a present value of another type is still
    // refused, as the case with search set to 3 above shows.
    CommandArgs args("server_get_channels", json{{"subscribedOnly", true}, {"search", nullptr}});
    EXPECT_EQ(args.optional_text("search"), std::nullopt);
    EXPECT_EQ(args.optional_text("absent"), std::nullopt);
    EXPECT_TRUE(args.boolean("subscribedOnly"));
}

TEST(CommandArgs, ReadsPresentValuesAndIgnoresExtraMembers) {
    // The member "unread" is never asked for; it is there to show that surplus members cause no
    // refusal.
    CommandArgs args("c", json{{"text", "hi"},
                               {"limit", 50},
                               {"offset", -3},
                               {"payload", {{"a", 1}}},
                               {"nothing", nullptr},
                               {"data", {0, 255}},
                               {"unread", "ignored"}});
    EXPECT_EQ(args.text("text"), "hi");
    EXPECT_EQ(args.u32("limit"), 50u);
    EXPECT_EQ(args.i64("offset"), -3);
    EXPECT_EQ(args.value("payload"), (json{{"a", 1}}));
    // A key holding null is present, so value() returns the null and does not report a missing
    // key.
    EXPECT_EQ(args.value("nothing"), json(nullptr));
    // 0 and 255 are the two ends of the range of a byte.
    EXPECT_EQ(args.bytes("data"), (std::vector<std::uint8_t>{0, 255}));
    // required() takes the reader as an argument and gives the same result here as the u32()
    // getter.
    EXPECT_EQ(args.required("limit", json_decode::u32), 50u);
}

TEST(CommandArgs, NullArgumentsObjectMeansNoMembers) {
    // Null stands for an object without members: a required key is reported as missing, not as an
    // invalid type, which is what an array in this place gives.
    CommandArgs args("get_identity", json(nullptr));
    EXPECT_EQ(args.optional_text("x"), std::nullopt);
    EXPECT_EQ(
        refusal([&] { args.text("x"); }),
        "invalid args `x` for command `get_identity`: command get_identity missing required key x");
}

// The bridge packs an argument of bytes while reading it: every read sees the
// array it was, and the bytes read takes it as it is.
TEST(CommandArgs, APackedByteArrayReadsAsTheArrayItWas) {
    // A binary value is a kind of its own in the JSON library and not an array, so each reader has
    // to account for it.
    const json packed = json::binary({1, 2, 200});
    CommandArgs args("c", json{{"data", packed}, {"indices", json::binary({0, 2})}});
    EXPECT_EQ(args.bytes("data"), (std::vector<std::uint8_t>{1, 2, 200}));
    // value() hands back an ordinary array, so code that receives it does not meet the packed
    // form.
    EXPECT_EQ(args.value("data"), json::parse("[1,2,200]"));
    EXPECT_EQ(args.required("indices",
                            [](const json& v) { return json_decode::list(v, json_decode::i64); }),
              (std::vector<std::int64_t>{0, 2}));
    // The refusal calls the packed value a sequence, the word used for an array, so the packing
    // does not show in messages.
    EXPECT_EQ(refusal([&] { args.text("data"); }),
              "invalid args `data` for command `c`: invalid type: sequence, expected a string");
    // Unpacked, the same bytes read the same.
    CommandArgs plain("c", json{{"data", {1, 2, 200}}});
    EXPECT_EQ(plain.bytes("data"), args.bytes("data"));
}

}  // namespace
}  // namespace lumora
