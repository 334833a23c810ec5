// The plans of the queries the first screen and an opened chat run: with a
// million messages stored, none of them may read the messages table whole.
// The statements are the storage's own, read off the connection after the
// method ran (the storage keeps its compiled statements), so no query text is
// copied here.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "storage_fixture.hpp"

namespace lumora {
namespace {

// The text is kept beside its plan so that a case can pick out the statements on one table and a
// failure can print both.
struct PlannedStatement {
    std::string sql;
    std::string plan;  // the plan's details, one per line
};

class QueryPlans : public testing::StorageTest {
  protected:
    // Walks the connection's own list of prepared statements: a null statement asks for the first,
    // and each found one leads to the next until null. The set merges statements with equal text.
    std::set<std::string> compiled_statements() {
        std::set<std::string> texts;
        for (sqlite3_stmt* statement = sqlite3_next_stmt(storage_.database().handle(), nullptr);
             statement != nullptr;
             statement = sqlite3_next_stmt(storage_.database().handle(), statement))
            texts.insert(sqlite3_sql(statement));
        return texts;
    }

    // The statements the call compiled, each with its plan.
    std::vector<PlannedStatement> plans_of(const std::function<void()>& call) {
        // Taken before the call, because a statement compiled earlier stays on the connection and
        // would otherwise be credited to this call. The reverse holds too: a call that only reuses
        // compiled statements gives an empty result.
        const auto before = compiled_statements();
        call();
        std::vector<PlannedStatement> planned;
        // The set is built once, before the loop prepares anything, so the EXPLAIN statements made
        // below never turn up in it.
        for (const std::string& sql : compiled_statements()) {
            if (before.contains(sql))
                continue;
            // Preparing the text anew leaves the storage's own statement untouched, and its
            // parameters can stay unbound because the statement is explained, not run.
            auto explain = storage_.database().prepare("EXPLAIN QUERY PLAN " + sql);
            std::string plan;
            // Each row is one step of the plan, and column 3 holds its readable detail.
            while (explain.step())
                plan += std::string(explain.column_text(3)) + "\n";
            planned.push_back({sql, plan});
        }
        return planned;
    }
};

TEST_F(QueryPlans, TheChatListAndTheUnreadTotalReadNoMessage) {
    // The setup runs before the first snapshot, so what it compiles is not counted as a case's
    // work.
    const auto chat = storage_.get_or_create_direct_chat("peer");
    storage_.get_or_create_group_chat("g1", "Группа");
    insert_message(chat, "peer", 100, "привет");

    struct Case {
        const char* name;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"list_chats", [&] { storage_.list_chats(); }},
        {"total_unread", [&] { storage_.total_unread(); }},
        {"list_contacts", [&] { storage_.list_contacts(); }},
    };
    for (const Case& each : cases) {
        const auto planned = plans_of(each.call);
        // With no new statement the loop below would check nothing and the case would pass idly.
        ASSERT_FALSE(planned.empty()) << each.name;
        for (const auto& statement : planned) {
            // A plain substring search, so a read through an index such as idx_messages_chat
            // counts as touching the table as well.
            EXPECT_EQ(statement.plan.find("messages"), std::string::npos)
                << each.name << ": " << statement.sql << "\n"
                << statement.plan;
        }
    }
}

TEST_F(QueryPlans, AChatsPagesAndItsReadMarkGoThroughTheChatsIndex) {
    const auto chat = storage_.get_or_create_direct_chat("peer");
    insert_message(chat, "peer", 100, "привет");

    struct Case {
        const char* name;
        std::function<void()> call;
    };
    // The cases share one connection, so each sees only statements that those before it did not
    // compile.
    const Case cases[] = {
        {"newest page", [&] { storage_.list_messages(chat, 50); }},
        {"older page",
         [&] {
             storage_.list_messages(chat, 50, MessagesBefore{.timestamp = 100, .id = std::nullopt});
         }},
        {"older page within a second",
         [&] { storage_.list_messages(chat, 50, MessagesBefore{.timestamp = 100, .id = 7}); }},
        {"mark read", [&] { storage_.mark_chat_read(chat, "me"); }},
    };
    for (const Case& each : cases) {
        bool searched_messages = false;
        for (const auto& statement : plans_of(each.call)) {
            const bool on_messages = statement.sql.find("messages") != std::string::npos;
            if (!on_messages)
                continue;
            searched_messages = true;
            // The expected text stops after the first term, so a page that also narrows by time
            // still matches.
            EXPECT_NE(
                statement.plan.find("SEARCH messages USING INDEX idx_messages_chat (chat_id=?"),
                std::string::npos)
                << each.name << ": " << statement.sql << "\n"
                << statement.plan;
            EXPECT_EQ(statement.plan.find("SCAN messages"), std::string::npos) << each.name;
            // A temporary B-tree would mean SQLite sorts the rows itself; the index has to deliver
            // them in order.
            EXPECT_EQ(statement.plan.find("TEMP B-TREE"), std::string::npos) << each.name;
        }
        EXPECT_TRUE(searched_messages) << each.name;
    }
}

}  // namespace
}  // namespace lumora
