/*
 * Feeds BridgeMessageReader with real JavaScriptCore values and checks the JSON it delivers. A
 * short message is delivered during read itself, while one with a text longer than a slice is
 * copied over several turns of the default GLib main loop, and messages behind it wait. The tests
 * therefore call read, which appends to `delivered`, and turn the loop by hand with
 * turns_until_delivered.
 */
#include "shell/bridge_message_reader.hpp"

#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <optional>
#include <string>
#include <vector>

namespace lumora {
namespace {

using nlohmann::json;
// Counted in JavaScript string units, so a character outside the basic plane, such as an emoji,
// takes two.
constexpr std::size_t slice = BridgeMessageReader::slice_characters;

// A message as the page posts it: a value of a JavaScript context, built by a
// script (so texts can hold what the page's strings hold).
class BridgeMessageReaderTest : public ::testing::Test {
  protected:
    GObjectPtr<JSCValue> posted(const std::string& script) {
        return GObjectPtr<JSCValue>(jsc_context_evaluate(context.get(), script.c_str(), -1));
    }

    // Reads the message into `delivered` (in order, null for an invalid one).
    void read(BridgeMessageReader& reader, const std::string& script) {
        // This reference ends when read returns, so a reader that goes on in later turns can't
        // rely on it and needs its own.
        const auto message = posted(script);
        reader.read(message.get(), [this](json parsed) { delivered.push_back(std::move(parsed)); });
    }

    // Turns the loop until `count` messages arrived; answers the turns it took.
    int turns_until_delivered(std::size_t count) {
        int turns = 0;
        // The iteration doesn't block, so an idle turn counts too. The limit of 1000 ends the wait
        // when nothing arrives, and the caller's check of `delivered` then tells.
        while (delivered.size() < count && turns < 1000) {
            g_main_context_iteration(nullptr, FALSE);
            ++turns;
        }
        return turns;
    }

    GObjectPtr<JSCContext> context{jsc_context_new()};
    std::vector<json> delivered;
};

TEST_F(BridgeMessageReaderTest, AShortMessageIsReadAtOnceWithItsByteArraysPacked) {
    BridgeMessageReader reader;
    // `file` is packed because its numbers all fit a byte. `sizes` stays an array because of 300,
    // and `nested.list` stays one although 7 would fit, as it isn't directly under args. The
    // parentheses make the script an object expression, not a block.
    read(reader,
         "({cmd: 'upload', args: {file: [1, 2, 255], sizes: [1, 300], "
         "nested: {list: [7]}, name: 'f.bin'}})");
    ASSERT_EQ(delivered.size(), 1u);
    const json& args = delivered[0].at("args");
    EXPECT_EQ(delivered[0].at("cmd"), "upload");
    ASSERT_TRUE(args.at("file").is_binary());
    EXPECT_EQ(args.at("file").get_binary(), (std::vector<std::uint8_t>{1, 2, 255}));
    EXPECT_EQ(args.at("sizes"), json::array({1, 300}));
    EXPECT_EQ(args.at("nested"), (json{{"list", {7}}}));
    EXPECT_EQ(args.at("name"), "f.bin");
}

TEST_F(BridgeMessageReaderTest, WhatIsNoJsonObjectWithinTheBoundIsRefused) {
    // A text, undefined, and an object nested 1000 arrays deep. Each must still lead to one
    // delivery, just not of an object.
    const std::string refused[] = {
        "'send_file'",
        "undefined",
        "({cmd: 'x', args: {deep: " + std::string(1000, '[') + std::string(1000, ']') + "}})",
    };
    for (const std::string& script : refused) {
        SCOPED_TRACE(script);
        BridgeMessageReader reader;
        delivered.clear();
        read(reader, script);
        ASSERT_EQ(delivered.size(), 1u);
        EXPECT_FALSE(delivered[0].is_object());
    }
}

TEST_F(BridgeMessageReaderTest, ALongTextIsCopiedASliceAPerTurnAndKeepsEveryCharacter) {
    // Cyrillic makes the page's string one of two-byte characters, and the
    // emoji's two halves straddle the end of the first slice.
    const std::size_t length = slice * 2 + 100;
    BridgeMessageReader reader;
    // The lengths add up: slice - 1 letters, 2 units of emoji and length - slice - 1 letters give
    // `length`. The emoji's first half is thus the last unit of the first slice and its second
    // half opens the next.
    read(reader, "({cmd: 'send_file', args: {recipientPk: 'k', dataBase64: 'я'.repeat(" +
                     std::to_string(slice - 1) + ") + '😀' + 'ж'.repeat(" +
                     std::to_string(length - slice - 1) + ")}})");
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(reader.waiting(), 1u);
    // The text of slice * 2 + 100 units takes three copies: two full slices and the remaining 100.
    EXPECT_GE(turns_until_delivered(1), 3);
    ASSERT_EQ(delivered.size(), 1u);
    std::string expected;
    for (std::size_t i = 0; i < slice - 1; ++i)
        expected += "я";
    expected += "😀";
    for (std::size_t i = 0; i < length - slice - 1; ++i)
        expected += "ж";
    const json& args = delivered[0].at("args");
    EXPECT_EQ(args.at("dataBase64").get<std::string>(), expected);
    EXPECT_EQ(args.at("recipientPk"), "k");
    EXPECT_EQ(reader.waiting(), 0u);
}

TEST_F(BridgeMessageReaderTest, ALongTextKeepsANulCharacter) {
    BridgeMessageReader reader;
    // The doubled backslash leaves the escape to JavaScript, since a real NUL would end the script
    // given to c_str(). With two units more than a slice, the text takes the long way.
    read(reader, "({cmd: 'send_file', args: {dataBase64: 'A'.repeat(" + std::to_string(slice) +
                     ") + '\\0B'}})");
    turns_until_delivered(1);
    ASSERT_EQ(delivered.size(), 1u);
    // The explicit length 2 is needed, as the literal would otherwise end at its NUL.
    EXPECT_EQ(delivered[0].at("args").at("dataBase64").get<std::string>(),
              std::string(slice, 'A') + std::string("\0B", 2));
}

TEST_F(BridgeMessageReaderTest, ALongTextWithALoneSurrogateHalfIsRefusedAsJsonWouldBe) {
    BridgeMessageReader reader;
    // Half a surrogate pair has no valid UTF-8 form, so the whole message arrives as null.
    read(reader, "({cmd: 'send_file', args: {dataBase64: 'A'.repeat(" + std::to_string(slice) +
                     ") + '\\ud800'}})");
    turns_until_delivered(1);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_TRUE(delivered[0].is_null());
}

TEST_F(BridgeMessageReaderTest, AMessageAfterALongOneWaitsForItSoCommandsKeepTheirOrder) {
    BridgeMessageReader reader;
    read(reader,
         "({cmd: 'send_file', args: {dataBase64: 'A'.repeat(" + std::to_string(slice * 3) + ")}})");
    read(reader, "({cmd: 'get_chats', args: {}})");
    // The second message is short and would be read at once by an idle reader; here it has to
    // queue behind the first.
    EXPECT_TRUE(delivered.empty());
    turns_until_delivered(2);
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[0].at("cmd"), "send_file");
    EXPECT_EQ(delivered[0].at("args").at("dataBase64").get<std::string>().size(), slice * 3);
    EXPECT_EQ(delivered[1].at("cmd"), "get_chats");
}

TEST_F(BridgeMessageReaderTest, MessagesStillWaitingGoWithTheReader) {
    // Held in an optional so that it can be destroyed before the loop turns.
    std::optional<BridgeMessageReader> reader(std::in_place);
    read(*reader,
         "({cmd: 'send_file', args: {dataBase64: 'A'.repeat(" + std::to_string(slice * 2) + ")}})");
    reader.reset();
    // Uses up its 1000 turns, which gives any loop source left behind by the reader the chance to
    // run and show itself.
    turns_until_delivered(1);
    EXPECT_TRUE(delivered.empty());
}

}  // namespace
}  // namespace lumora
