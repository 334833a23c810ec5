/*
 * Holds the search index to one standard: it must return the same hits in the same order as a
 * plain scan of the messages. A pseudo-random history is written through the storage, then a fixed
 * list of queries is run both ways and the results compared. Other tests cover ranking by time,
 * queries too short for the index, a database whose index is missing and must be filled in
 * batches, and the triggers that follow later changes.
 */
#include "storage/search_index.hpp"

#include <gtest/gtest.h>

#include <random>

#include "storage_fixture.hpp"

namespace lumora {
namespace {

// A history whose texts mix Cyrillic in several cases, ASCII case, punctuation,
// LIKE's own wildcards and file records, stamped out of id order as a peer's
// clock can, with deleted messages among them.
class SearchIndexTest : public testing::StorageTest {
  protected:
    std::int64_t direct_ = storage_.get_or_create_direct_chat("peer");
    std::int64_t group_ = storage_.get_or_create_group_chat("g1", "Друзья");

    // Several words are near misses of each other: were % or _ taken as a wildcard, "50%" would
    // also find "500" and "a_b" would also find "axb".
    static constexpr const char* words[] = {
        "Привет", "привет", "ПРИВЕТ", "мир",     "Hello", "hello", "HELLO", "world",
        "50%",    "500",    "a_b",    "axb",     "C:\\x", "ёлка",  "Ёлка",  "\"quote\"",
        "co-op",  "coop",   "...",    "вечером", "Вечер", "naïve", "NAÏVE", "report",
    };
    static constexpr const char* file_names[] = {"Отчёт.pdf", "report.PDF", "фото_1.png",
                                                 "Hello.txt"};

    void fill_history(int count) {
        // The fixed seed makes a failure repeatable, as every run with the same standard library
        // draws the same history.
        std::mt19937 random(20);
        std::uniform_int_distribution<int> word(0, std::size(words) - 1);
        std::uniform_int_distribution<int> name(0, std::size(file_names) - 1);
        std::uniform_int_distribution<int> roll(0, 99);
        std::int64_t clock = 1000;
        for (int i = 0; i < count; ++i) {
            // Mostly growing, sometimes an earlier stamp, sometimes the same one.
            const int r = roll(random);
            // Of 100 rolls, 10 set the clock back by 40, 15 leave it alone and 75 add one. So ids
            // and times disagree, and equal stamps occur that the two searches must order alike.
            clock += r < 10 ? -40 : (r < 25 ? 0 : 1);
            const std::int64_t chat = roll(random) < 50 ? direct_ : group_;
            std::int64_t id = 0;
            if (roll(random) < 15) {
                // The record carries a MIME type and data besides the name, so queries such as
                // "mime" and "cGRm" test whether both searches treat those parts alike.
                const std::string record = std::string(R"({"file_name":")") +
                                           file_names[name(random)] +
                                           R"(","mime_type":"application/pdf","data":"cGRm"})";
                id = insert_message(chat, "peer", clock, record, "file");
            } else {
                std::string text;
                // The count n is drawn once, in the loop's initializer, and gives one to four
                // words.
                for (int w = 0, n = 1 + roll(random) % 4; w < n; ++w)
                    text += std::string(w == 0 ? "" : " ") + words[word(random)];
                id = insert_message(chat, i % 2 == 0 ? "me" : "peer", clock, text);
            }
            // About one message in twenty is deleted and as many are edited, right after being
            // written, so the index has to follow changes and not just inserts.
            const int fate = roll(random);
            if (fate < 5)
                storage_.soft_delete_message(id);
            else if (fate < 10)
                storage_.edit_message(id, std::string("изменено ") + words[word(random)]);
        }
    }

    void expect_index_answers_as_scan(std::int64_t limit) {
        // Each query must be long enough for the index, which the assertion below enforces. Some,
        // like "t h" and "o w", run across a space between words, and "missing" should find
        // nothing either way.
        const char* queries[] = {
            "Привет", "привет", "ПРИВЕТ", "hello", "HeLLo",  "wor",     "50%", "a_b",
            "C:\\x",  "ёлка",   "Ёлк",    "\"quo", "co-op",  "...",     "pdf", "Отчёт",
            "фото_",  "mime",   "cGRm",   "ечер",  "naïve",  "NAÏVE",   "изм", "missing",
            "t h",    "o w",    "вет м",  "o.t",   "report", "Hello.t", "ë l", "_1.",
        };
        for (const char* query : queries) {
            SCOPED_TRACE(std::string(query) + " limit " + std::to_string(limit));
            ASSERT_TRUE(search_index::can_narrow(query));
            // Compares whole result lists, so order and cut-off must agree as well as the set of
            // hits.
            EXPECT_EQ(search_index::search(storage_.database(), query, limit),
                      search_index::scan(storage_.database(), query, limit));
        }
    }

    // Makes the database one written before the index existed.
    void drop_index() {
        execute(
            "DROP TRIGGER message_search_insert; DROP TRIGGER message_search_delete;"
            "DROP TRIGGER message_search_update; DROP TABLE message_search;"
            "DROP VIEW message_search_text; DROP TABLE message_search_backfill;"
            "DROP INDEX idx_messages_time;");
    }

    // The new storage is opened before the assignment replaces the old one, so for a moment both
    // have the file open.
    void reopen() { storage_ = Storage::open(dir_.file("lumoramsg.db"), key); }

    // FTS5's own check of the index against the text it was built from.
    void expect_index_consistent() {
        // The command is an insert into the table's own name. The rank of 1 makes FTS5 compare the
        // index with its content too, and a mismatch surfaces as an error.
        EXPECT_NO_THROW(execute(
            "INSERT INTO message_search (message_search, rank) VALUES ('integrity-check', 1)"));
    }
};

TEST_F(SearchIndexTest, AnswersExactlyAsTheScanForEveryLimit) {
    fill_history(600);
    // Small limits test which hits survive the cut, while 1000 exceeds the 600 messages and cuts
    // nothing.
    for (std::int64_t limit : {1, 2, 3, 7, 60, 1000, -1})
        expect_index_answers_as_scan(limit);
    EXPECT_TRUE(search_index::search(storage_.database(), "hello", 0).empty());
    expect_index_consistent();
}

TEST_F(SearchIndexTest, AnEarlierStampedOlderRowStillRanksByItsTime) {
    // The newest id carries the oldest time: the index's first hits are not the answer.
    insert_message(direct_, "peer", 300, "needle one");
    insert_message(direct_, "peer", 200, "needle two");
    insert_message(direct_, "peer", 100, "needle three");
    // Taking the two newest ids would give "three" and "two"; by time, 300 and 200 win, so "one"
    // and "two" are right.
    const auto hits = search_index::search(storage_.database(), "needle", 2);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].plaintext, "needle one");
    EXPECT_EQ(hits[1].plaintext, "needle two");
}

TEST_F(SearchIndexTest, ShortQueriesAndNulBytesAreNotNarrowed) {
    // Length counts in characters, not bytes: "мы" takes four bytes but is two characters, so it
    // is refused. The last query passes its length explicitly, since a string_view made from the
    // literal alone would end at the NUL byte.
    const struct {
        std::string_view query;
        bool narrowed;
    } cases[] = {
        {"ab", false}, {"abc", true}, {"мы", false},
        {"мир", true}, {"é!", false}, {std::string_view("a\0bc", 4), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.query));
        EXPECT_EQ(search_index::can_narrow(c.query), c.narrowed);
    }
}

TEST_F(SearchIndexTest, AnOlderDatabaseScansUntilItsMessagesAreIndexed) {
    fill_history(300);
    drop_index();
    reopen();
    EXPECT_FALSE(search_index::is_ready(storage_.database()));
    // FTS5 keeps one row per indexed document in this table, so its count tells how much is really
    // indexed.
    EXPECT_EQ(integer("SELECT count(*) FROM message_search_docsize"), 0);  // nothing indexed yet

    // Found meanwhile by the scan; writes to waiting rows leave the index alone.
    const auto before = storage_.search_messages("hello", 60);
    EXPECT_EQ(before, search_index::scan(storage_.database(), "hello", 60));
    EXPECT_FALSE(before.empty());
    // The three oldest rows, still waiting for the index, get one change each: an edit, a soft
    // delete and a real delete.
    const std::int64_t first = integer("SELECT min(id) FROM messages");
    storage_.edit_message(first, "hello from an edit");
    storage_.soft_delete_message(first + 1);
    execute("DELETE FROM messages WHERE id = " + std::to_string(first + 2));
    const std::int64_t added = insert_message(direct_, "me", 5000, "hello after the upgrade");

    int batches = 0;
    // True means that more rows wait. Four calls take 4 × 64 = 256 rows, and the fifth takes the
    // rest and returns false, so it is not counted.
    while (storage_.index_messages_for_search(64))
        ++batches;
    EXPECT_EQ(batches, 4);  // 300 rows in batches of 64
    EXPECT_TRUE(search_index::is_ready(storage_.database()));
    expect_index_consistent();
    expect_index_answers_as_scan(60);
    const auto after = storage_.search_messages("hello", 1);
    ASSERT_EQ(after.size(), 1u);
    // The history's clock starts at 1000 and gains at most one per message, so the stamp of 5000
    // puts the added message first.
    EXPECT_EQ(after[0].msg_id, added);
    EXPECT_FALSE(storage_.index_messages_for_search(64));
}

TEST_F(SearchIndexTest, TriggersKeepTheIndexThroughEditsDeletesAndChatRemoval) {
    fill_history(200);
    storage_.delete_chat(group_);
    // Changes the type and not the text, on one id in seven, many of them ordinary messages whose
    // text is no file record. The index must still match the scan for these rows.
    execute("UPDATE messages SET content_type = 'file' WHERE id % 7 = 0");
    expect_index_consistent();
    expect_index_answers_as_scan(60);
}

}  // namespace
}  // namespace lumora
