#include <gtest/gtest.h>

#include "storage_fixture.hpp"

namespace lumora {
namespace {

class MessageSearch : public testing::StorageTest {
  protected:
    std::int64_t chat_ = storage_.get_or_create_direct_chat("peer");

    std::vector<std::string> found(std::string_view query, std::int64_t limit = 100) {
        std::vector<std::string> texts;
        for (const auto& hit : storage_.search_messages(query, limit))
            texts.push_back(hit.plaintext);
        return texts;
    }
};

TEST_F(MessageSearch, QueryMatchesAsLiteralTextAnywhere) {
    std::int64_t t = 0;
    for (const char* text :
         {"50% off", "500 off", "a_b", "axb", "C:\\Users\\bob\\file.txt", "C:Usersbobfile.txt",
          "Hello World", "Привет мир", "привет всем", "ПРИВЕТ"}) {
        insert_message(chat_, "peer", ++t, text);
    }
    struct Case {
        const char* query;
        std::vector<std::string> hits;  // newest first
    };
    const Case cases[] = {
        {"50%", {"50% off"}},
        {"a_b", {"a_b"}},
        {"\\Users\\bob", {"C:\\Users\\bob\\file.txt"}},
        {"\\", {"C:\\Users\\bob\\file.txt"}},
        {"hello", {"Hello World"}},  // ASCII letters in any case
        {"WORLD", {"Hello World"}},
        {"привет", {"привет всем"}},  // Cyrillic letters exactly
        {"Привет", {"Привет мир"}},
        {"%", {"50% off"}},
        {"_", {"a_b"}},
        {"off", {"500 off", "50% off"}},
        {"nothing like it", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(found(c.query), c.hits);
    }
}

TEST_F(MessageSearch, FilesAreFoundByTheirNameOnly) {
    insert_message(
        chat_, "peer", 1,
        R"({"file_name":"Отчёт.pdf","mime_type":"application/pdf","data":"cGRmZGF0YQ=="})", "file");
    insert_message(chat_, "me", 2,
                   R"({"file_name":"cat.png","mime_type":"image/png","data":"cGRmZGF0YQ=="})",
                   "image");
    insert_message(chat_, "peer", 3,
                   R"({"file_name":"voice.ogg","mime_type":"audio/ogg","data":"cGRmZGF0YQ=="})",
                   "audio");
    // Rows a search must survive: a record that is no JSON, a name that is no text.
    insert_message(chat_, "peer", 4, "{\"file_name\":\"broken.pdf\", oops", "file");
    insert_message(chat_, "peer", 5, R"({"file_name":42,"data":"pdf"})", "file");
    insert_message(chat_, "peer", 6, R"(["file_name","pdf"])", "file");
    insert_message(chat_, "peer", 7, "a text about a pdf");

    struct Case {
        const char* query;
        std::vector<std::string> hits;
    };
    const Case cases[] = {
        {"pdf", {"a text about a pdf", "Отчёт.pdf"}},
        {"Отчёт", {"Отчёт.pdf"}},
        {"CAT", {"cat.png"}},
        {"voice", {"voice.ogg"}},
        {"cGRm", {}},       // the data is not searched
        {"mime_type", {}},  // nor the record's keys
        {"image/png", {}},
        {"broken", {}},
        {"42", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(found(c.query), c.hits);
    }
    auto hits = storage_.search_messages("cat", 10);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].content_type, "image");
    EXPECT_EQ(hits[0].sender_key, "me");
}

TEST_F(MessageSearch, LeavesOutDeletedSystemAndUnknownTexts) {
    auto deleted = insert_message(chat_, "peer", 1, "needle deleted");
    storage_.soft_delete_message(deleted);
    auto flagged = insert_message(chat_, "peer", 2, "needle flagged");
    execute("UPDATE messages SET is_deleted = 1 WHERE id = " + std::to_string(flagged));
    storage_.insert_system_message(chat_, "needle system");
    insert_message(chat_, "peer", 3, "needle kept");
    EXPECT_EQ(found("needle"), (std::vector<std::string>{"needle kept"}));
    // Only the plain text is read, never the content.
    insert_message(chat_, "peer", 4, "plain", "text", "needle in the envelope");
    EXPECT_EQ(found("needle"), (std::vector<std::string>{"needle kept"}));
}

TEST_F(MessageSearch, HitsAreNewestFirstWithinTheLimitAndCarryTheirChat) {
    auto group = storage_.get_or_create_group_chat("g1", "Друзья");
    auto older = insert_message(chat_, "peer", 10, "word one");
    auto same_a = insert_message(group, "member", 20, "word two");
    auto same_b = insert_message(chat_, "peer", 20, "word three");
    auto newest = insert_message(group, "member", 30, "word four");

    std::vector<std::int64_t> ids;
    for (const auto& hit : storage_.search_messages("word", 10))
        ids.push_back(hit.msg_id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{newest, same_b, same_a, older}));

    auto limited = storage_.search_messages("word", 2);
    ASSERT_EQ(limited.size(), 2u);
    SearchHit expected{newest, group,   "member",     "word four", 30,
                       "text", "group", std::nullopt, "g1"};
    EXPECT_EQ(limited[0], expected);
    EXPECT_EQ(limited[1].chat_type, "direct");
    EXPECT_EQ(limited[1].peer_key, "peer");
    EXPECT_EQ(limited[1].group_id, std::nullopt);
}

}  // namespace
}  // namespace lumora
