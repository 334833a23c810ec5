/*
 * Pins the exact JSON text that stored records turn into. Each case pairs a record, converted as
 * the table is built, with the string its dump must equal, so a renamed key, a changed field order
 * or a dropped null fails the comparison. A second test covers lists, which become arrays in the
 * order of the vector.
 */
#include <gtest/gtest.h>

#include "common/json_record.hpp"
#include "storage/records.hpp"

namespace lumora {
namespace {

using nlohmann::ordered_json;

// A stored record as the record kit writes it.
struct Written {
    // The template accepts any record type and converts it at once, so records of different types
    // can sit in one array of cases and nothing refers to the record afterwards.
    template <class Record>
    Written(const Record& record)
        : json(json_record::write(record)) {}  // implicit: the cases read as records

    // The ordered variant keeps keys as they were inserted; the plain nlohmann::json sorts them by
    // name, and the field order could not be checked.
    ordered_json json;
};

struct JsonCase {
    const char* name;
    Written written;
    const char* expected;
};

// Values are given by position, so their order must follow the fields of Contact. The two times
// differ (50 and 10), as do the texts, so that most swaps of two fields show up in the output.
Contact full_contact() {
    return {1,
            "pk",
            "Боб",
            "Бобби",
            "online",
            "на связи",
            50,
            "notes",
            true,
            false,
            10,
            true,
            "data:image/png;base64,AA==",
            "Работа"};
}

TEST(RecordsJson, WritesFieldsInDeclaredOrderWithNullsAndBooleans) {
    // An absent value is written as null with its key kept, while an empty string stays "" and a
    // zero count stays 0. The second contact turns all three flags of the first around, so a flag
    // written as a constant fails one of the two. A payload or plaintext of "{}" is a string and
    // stays in quotes; it is not unfolded into an object. When a record gains a field, the
    // initializers and the expected text of its cases must change together.
    const JsonCase cases[] = {
        {"contact, every value", full_contact(),
         R"({"id":1,"public_key":"pk","nickname":"Боб","local_alias":"Бобби","status":"online",)"
         R"("status_text":"на связи","last_seen":50,"notes":"notes","is_blocked":true,)"
         R"("is_favorite":false,"added_at":10,"verified":true,)"
         R"("avatar_data":"data:image/png;base64,AA==","local_folder":"Работа"})"},
        {"contact, absent values",
         Contact{2, "pk", "n", {}, "offline", {}, {}, {}, false, true, 3, false, {}, {}},
         R"({"id":2,"public_key":"pk","nickname":"n","local_alias":null,"status":"offline",)"
         R"("status_text":null,"last_seen":null,"notes":null,"is_blocked":false,)"
         R"("is_favorite":true,"added_at":3,"verified":false,"avatar_data":null,)"
         R"("local_folder":null})"},
        {"contact request", ContactRequest{4, "pk", "n", "incoming", "pending", 9},
         R"({"id":4,"public_key":"pk","nickname":"n","direction":"incoming","status":"pending",)"
         R"("created_at":9})"},
        {"direct chat", Chat{5, "direct", "peer", {}, 1, "hi", 2, 3, {}},
         R"({"id":5,"chat_type":"direct","peer_key":"peer","group_id":null,"created_at":1,)"
         R"("last_message":"hi","last_message_time":2,"unread_count":3,"group_name":null})"},
        {"group chat", Chat{6, "group", {}, "g1", 1, {}, {}, 0, "Друзья"},
         R"({"id":6,"chat_type":"group","peer_key":null,"group_id":"g1","created_at":1,)"
         R"("last_message":null,"last_message_time":null,"unread_count":0,"group_name":"Друзья"})"},
        {"stored message",
         StoredMessage{7, 5, "pk", "", "text", 100, "sent", 6, 101, true, {}, true},
         R"({"id":7,"chat_id":5,"sender_key":"pk","content":"","content_type":"text",)"
         R"("timestamp":100,"status":"sent","reply_to":6,"edited_at":101,"is_deleted":true,)"
         R"("plaintext":null,"sealed":true})"},
        {"message, no reply, not deleted",
         StoredMessage{8, 5, "pk", "c", "file", 100, "read", {}, {}, false, "{}", true},
         R"({"id":8,"chat_id":5,"sender_key":"pk","content":"c","content_type":"file",)"
         R"("timestamp":100,"status":"read","reply_to":null,"edited_at":null,"is_deleted":false,)"
         R"("plaintext":"{}","sealed":true})"},
        {"reaction", Reaction{9, 7, "pk", "👍", 11},
         R"({"id":9,"message_id":7,"sender_key":"pk","emoji":"👍","created_at":11})"},
        {"group member", GroupMember{"g1", "pk", "n", true, 12},
         R"({"group_id":"g1","public_key":"pk","nickname":"n","is_admin":true,"joined_at":12})"},
        {"search hit", SearchHit{7, 5, "pk", "a.png", 100, "image", "group", {}, "g1"},
         R"({"msg_id":7,"chat_id":5,"sender_key":"pk","plaintext":"a.png","timestamp":100,)"
         R"("content_type":"image","chat_type":"group","peer_key":null,"group_id":"g1"})"},
        {"outbox item",
         OutboxItem{1, "direct", "pk", 7, "{}", "text", "queued", 2, 20, {}, 10, 15, {}},
         R"({"id":1,"kind":"direct","target":"pk","msg_id":7,"payload":"{}","content_type":"text",)"
         R"("status":"queued","attempts":2,"next_retry_at":20,"last_error":null,"created_at":10,)"
         R"("updated_at":15,"file_name":null})"},
        {"outbox item with error and file name",
         OutboxItem{1, "file", "pk", 7, "{}", "image", "sent", 1, 20, "offline", 10, 15, "a.png"},
         R"({"id":1,"kind":"file","target":"pk","msg_id":7,"payload":"{}","content_type":"image",)"
         R"("status":"sent","attempts":1,"next_retry_at":20,"last_error":"offline",)"
         R"("created_at":10,"updated_at":15,"file_name":"a.png"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // dump() without arguments writes no spaces and leaves Cyrillic and emoji unescaped, so
        // the expected strings must be just as compact.
        EXPECT_EQ(c.written.json.dump(), c.expected);
    }
}

TEST(RecordsJson, ListsAreArraysInTheirOrder) {
    // The members are out of order both by key and by joining time, so sorting by either would be
    // noticed.
    std::vector<GroupMember> members = {{"g", "b", "", false, 2}, {"g", "a", "", true, 1}};
    const ordered_json json = json_record::write(members);
    // These two stop the test early, because indexing a const array past its end is undefined
    // behaviour.
    ASSERT_TRUE(json.is_array());
    ASSERT_EQ(json.size(), 2u);
    EXPECT_EQ(json[0]["public_key"], "b");
    EXPECT_EQ(json[1]["public_key"], "a");
}

}  // namespace
}  // namespace lumora
