/*
 * Pins down how channel and store records are read from JSON and written back, including the exact
 * text of each refusal. Two helpers carry the tests: one parses and serialises again, the other
 * returns the error message of a parse that must fail. Records may arrive as objects or as arrays
 * in member order, and are written as objects in a fixed order. Unknown members are ignored, while
 * duplicates, missing required members and wrong types are refused.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channels/channel_records.hpp"
#include "channels/store_records.hpp"
#include "common/error.hpp"
#include "common/json_record.hpp"

namespace lumora {
namespace {

// T cannot be deduced from the text and has to be named at each call. If parsing succeeds, the
// test is marked as failed and an empty string is returned.
template <class T>
std::string refusal(const std::string& text) {
    try {
        json_record::parse<T>(text);
    } catch (const Error& error) {
        return error.what();
    }
    ADD_FAILURE() << "read: " << text;
    return {};
}

// dump() without an indent gives compact text, so comparing it as a string also checks the member
// order and the form of the numbers.
template <class T>
std::string rewritten(const std::string& text) {
    return json_record::write(json_record::parse<T>(text)).dump();
}

// SUBS stands unquoted where a number belongs. Inserting raw text keeps spellings such as 1.0 and
// 1e2, which a JSON object built in code would lose.
const std::string channel_members =
    R"("id":"c1","owner_pk":"pk","owner_nickname":"O","name":"N","description":"",)"
    R"("avatar_url":"","subscriber_count":SUBS,"is_verified":false,"is_subscribed":true,)"
    R"("is_owner":false,"created_at":"t")";

// The text in more lands behind the last member, so it has to begin with a comma.
std::string channel(const std::string& subscribers = "3", const std::string& more = "") {
    std::string members = channel_members;
    members.replace(members.find("SUBS"), 4, subscribers);
    return "{" + members + more + "}";
}

TEST(ChannelRecords, ReadStrictlyAndWriteInTheirOwnForm) {
    const std::string written = channel();
    // The unknown member extra is accepted on reading and missing from what is written.
    EXPECT_EQ(rewritten<Channel>(channel("3", R"(,"extra":{"a":1})")), written);
    // The same record as an array: 11 values in member order, written back as an object.
    EXPECT_EQ(rewritten<Channel>(R"(["c1","pk","O","N","","",3,false,true,false,"t"])"), written);
    EXPECT_EQ(json_record::parse<Channel>(channel("9223372036854775807")).subscriber_count,
              9223372036854775807);

    // A number with a fraction or an exponent counts as floating point even if it is whole: 1e2 is
    // refused and reported as 100.0. One above the largest 64-bit integer is still an integer, so
    // it is an invalid value and not an invalid type.
    const struct {
        std::string text;
        std::string message;
    } refused[] = {
        {channel("3", R"(,"name":"again")"), "duplicate field `name`"},
        {R"({"id":"c1"})", "missing field `owner_pk`"},
        {channel("1.5"),
         "invalid type for field `subscriber_count`: floating point `1.5`, "
         "expected an integer from -9223372036854775808 to 9223372036854775807"},
        {channel("1.0"),
         "invalid type for field `subscriber_count`: floating point `1.0`, "
         "expected an integer from -9223372036854775808 to 9223372036854775807"},
        {channel("1e2"),
         "invalid type for field `subscriber_count`: floating point `100.0`, "
         "expected an integer from -9223372036854775808 to 9223372036854775807"},
        {channel("9223372036854775808"),
         "invalid value for field `subscriber_count`: 9223372036854775808, "
         "expected an integer from -9223372036854775808 to 9223372036854775807"},
        {R"(["c1","pk","O","N","","",3,false,true,false])",
         "invalid length 10, expected struct Channel with 11 elements"},
        {"5", "invalid type: integer `5`, expected struct Channel"},
        {"null", "invalid type: null, expected struct Channel"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(refusal<Channel>(r.text), r.message);
    }
    // Text fields take no null.
    std::string null_name = channel();
    // Replaces the three characters of "N", quotes included, so that a bare null takes their
    // place.
    null_name.replace(null_name.find(R"("N")"), 3, "null");
    EXPECT_EQ(refusal<Channel>(null_name),
              "invalid type for field `name`: null, expected a string");
    EXPECT_EQ(refusal<ChannelPost>("[]"),
              "invalid length 0, expected struct ChannelPost with 8 elements");
}

const char* const sticker = R"({"id":"s","pack_id":"k","file_url":"f","emoji":"e","sort_order":1})";

// Both arguments are inserted as raw JSON, which lets a case pass a null, a string or a nested
// array where it does not belong.
std::string pack(const std::string& stickers, const std::string& price = "1") {
    return R"({"id":"k","name":"n","description":"d","cover_url":"c","price":)" + price +
           R"(,"is_free":false,"is_active":true,"stickers":)" + stickers +
           R"(,"is_purchased":false})";
}

TEST(StoreRecords, ReadStrictlyWithTheirOptionalMembersAsNull) {
    // A price is any number; a sort order an integer within 32 bits.
    EXPECT_EQ(rewritten<ServerStickerPack>(pack(std::string("[") + sticker + "]", "2.5")),
              pack(std::string("[") + sticker + "]", "2.5"));
    // Array form also works for a record nested in an object. The sort order is the lowest 32-bit
    // value, and the price 3.0 keeps its fraction when written.
    EXPECT_EQ(
        rewritten<ServerStickerPack>(pack(R"([["s","k","f","e",-2147483648]])", "3.0")),
        pack(R"([{"id":"s","pack_id":"k","file_url":"f","emoji":"e","sort_order":-2147483648}])",
             "3.0"));
    // 2147483648 is one above the 32-bit maximum. The duplicate id sits in a nested sticker, and
    // the message names the field without its path.
    const struct {
        std::string text;
        std::string message;
    } refused[] = {
        {pack(R"([{"id":"s","pack_id":"k","file_url":"f","emoji":"e","sort_order":2.5}])"),
         "invalid type for field `sort_order`: floating point `2.5`, expected an integer from "
         "-2147483648 to 2147483647"},
        {pack(R"([{"id":"s","pack_id":"k","file_url":"f","emoji":"e","sort_order":2147483648}])"),
         "invalid value for field `sort_order`: 2147483648, expected an integer from "
         "-2147483648 to 2147483647"},
        {pack(R"([{"id":"s","id":"t","pack_id":"k","file_url":"f","emoji":"e","sort_order":1}])"),
         "duplicate field `id`"},
        {pack("[]", R"("1")"), "invalid type for field `price`: string \"1\", expected a number"},
        {pack("null"), "invalid type for field `stickers`: null, expected an array"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(refusal<ServerStickerPack>(r.text), r.message);
    }

    const std::string gift =
        R"({"id":"g","name":"n","description":"d","image_url":"i","price":5.5,"is_active":true})";
    // Head and tail are split where message belongs, so it can be left out, set to null or given a
    // wrong type.
    const std::string received_head = R"({"id":"u","gift":)" + gift +
                                      R"(,"from_pk":"p",)"
                                      R"("from_name":"f",)";
    const std::string received_tail = R"("is_visible":true,"sent_at":"t"})";
    // A missing message is no error and is written as null, the same result as an explicit null
    // below.
    EXPECT_EQ(rewritten<ServerUserGift>(received_head + received_tail),
              received_head + R"("message":null,)" + received_tail);
    EXPECT_EQ(rewritten<ServerUserGift>(received_head + R"("message":null,)" + received_tail),
              received_head + R"("message":null,)" + received_tail);
    EXPECT_EQ(refusal<ServerUserGift>(received_head + R"("message":7,)" + received_tail),
              "invalid type for field `message`: integer `7`, expected a string");
    // The outer object also lacks members such as from_pk, yet the duplicate inside gift is what
    // gets reported.
    EXPECT_EQ(refusal<ServerUserGift>(R"({"id":"u","gift":{"id":"g","id":"h"}})"),
              "duplicate field `id`");
    // A list is read from a bare array; an object wrapping it in data is not unpacked.
    EXPECT_EQ(refusal<std::vector<ServerGift>>(R"({"data":[]})"),
              "invalid type: map, expected a sequence");

    // In array form an optional member still takes its place, here a null at the end for item_id.
    EXPECT_EQ(rewritten<PaymentResult>(R"(["p","ok",1.25,"RUB","sticker_pack",null])"),
              R"({"id":"p","status":"ok","amount":1.25,"currency":"RUB","type":"sticker_pack",)"
              R"("item_id":null})");
}

}  // namespace
}  // namespace lumora
