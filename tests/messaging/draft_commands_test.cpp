/*
 * Drives save_draft and get_draft and checks both what the commands answer and what the storage
 * holds. The fixture starts with an identity, so its tests only create chats and then call draft()
 * and save(), which pass the chat id through the command layer as JSON. The last test builds its
 * own TestApp and signs the user out midway.
 */
#include <gtest/gtest.h>

#include <string>

#include "program/registrations.hpp"
#include "support/command_fixture.hpp"
#include "support/test_app.hpp"

namespace lumora {
namespace {

using nlohmann::json;
using testing::MessagingCommandTest;

class DraftCommands : public MessagingCommandTest {
  protected:
    DraftCommands() { start_with_identity(); }
    json draft(std::int64_t chat_id) { return result("get_draft", {{"chatId", chat_id}}); }
    json save(std::int64_t chat_id, const std::string& text) {
        return result("save_draft", {{"chatId", chat_id}, {"text", text}});
    }
};

TEST_F(DraftCommands, KeepEachChatsTextAsTypedInTheDatabase) {
    const auto one = storage()->get_or_create_direct_chat("a");
    const auto two = storage()->get_or_create_group_chat("g", "group");
    EXPECT_EQ(draft(one), "");
    // A successful save answers null. The spaces, the line break and the emoji must come back
    // unchanged, so the text may not be trimmed on the way.
    EXPECT_EQ(save(one, "  недописанное 👋\n"), nullptr);
    save(two, "второй");
    EXPECT_EQ(draft(one), "  недописанное 👋\n");
    EXPECT_EQ(draft(two), "второй");
    EXPECT_EQ(storage()->draft(one), "  недописанное 👋\n");
    // An empty text is the page's blank draft: nothing stays.
    save(one, "");
    EXPECT_EQ(draft(one), "");
    EXPECT_EQ(storage()->draft(two), "второй");
}

TEST_F(DraftCommands, RefuseWhatNoChatCouldHave) {
    const auto chat = storage()->get_or_create_direct_chat("a");
    // 256 * 1024 is 262144 bytes: a draft of just that length is accepted below, and one byte more
    // is refused.
    const std::string longest(256 * 1024, 'x');
    const struct {
        const char* command;
        json args;
        std::string failure;
    } cases[] = {
        {"save_draft", {{"chatId", chat + 1}, {"text", "x"}}, "No such chat"},
        {"save_draft", {{"chatId", -1}, {"text", "x"}}, "No such chat"},
        {"save_draft", {{"chatId", chat}, {"text", longest + "x"}}, "The draft is too long"},
        {"save_draft", {{"chatId", chat}, {"text", 5}}, "invalid args `text`"},
        {"save_draft", {{"chatId", chat}}, "invalid args `text`"},
        {"save_draft", {{"chatId", "1"}, {"text", "x"}}, "invalid args `chatId`"},
        {"get_draft", {{"chatId", 1.5}}, "invalid args `chatId`"},
        {"get_draft", json::object(), "invalid args `chatId`"},
    };
    for (const auto& c : cases) {
        // The trace is cut to 80 characters, or the over-long draft would fill the output.
        SCOPED_TRACE(c.args.dump().substr(0, 80));
        EXPECT_TRUE(failure(c.command, c.args).starts_with(c.failure));
    }
    // Checked before the accepted save, which would hide text left behind by a refused one.
    EXPECT_EQ(storage()->draft(chat), "");
    EXPECT_EQ(save(chat, longest), nullptr);
    EXPECT_EQ(draft(chat), longest);
}

TEST_F(DraftCommands, GoWithTheDeletedChat) {
    const auto gone = storage()->get_or_create_direct_chat("a");
    const auto kept = storage()->get_or_create_direct_chat("b");
    save(gone, "уйдёт");
    save(kept, "останется");
    result("delete_chat", {{"chatId", gone}});
    EXPECT_EQ(storage()->draft(gone), "");
    EXPECT_EQ(draft(kept), "останется");
}

TEST(DraftsOnSignOut, AreRemovedForTheNextUser) {
    testing::TestApp t({.commands = all_command_handlers()});
    t.register_state();
    // The lock is a temporary that ends with this statement, so it is not held while the commands
    // below run.
    const auto chat = t.app->app_state().storage.lock()->get_or_create_direct_chat("a");
    ASSERT_TRUE(t.call("save_draft", {{"chatId", chat}, {"text", "секрет"}}).resolved);
    ASSERT_TRUE(t.call("sign_out").resolved);
    EXPECT_EQ(t.call("get_draft", {{"chatId", chat}}).value, "");
}

}  // namespace
}  // namespace lumora
