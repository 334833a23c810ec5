/*
 * Drives the commands that read and save a meeting's notes, and looks into storage to see what
 * they leave there. Notes are kept as settings under the key "meeting_notes_" plus the meeting id,
 * so they share a table of keys with unrelated settings. The tests therefore cover both the
 * answers of the commands and the exact set of keys that saving, emptying and signing out touch.
 */
#include <gtest/gtest.h>

#include <string>

#include "program/registrations.hpp"
#include "storage/storage.hpp"
#include "support/test_app.hpp"

namespace lumora {
namespace {

using nlohmann::json;

class MeetingNotesTest : public ::testing::Test {
  protected:
    MeetingNotesTest() : t({.commands = all_command_handlers()}) { t.register_state(); }

    // Uses EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
    json notes(const std::string& meeting_id) {
        auto answer = t.call("get_meeting_notes", {{"meetingId", meeting_id}});
        EXPECT_TRUE(answer.resolved) << answer.value;
        return answer.value;
    }
    testing::Answer save(const std::string& meeting_id, const std::string& text) {
        return t.call("save_meeting_notes", {{"meetingId", meeting_id}, {"notes", text}});
    }

    testing::TestApp t;
};

TEST_F(MeetingNotesTest, AreKeptPerMeetingInTheDatabase) {
    EXPECT_EQ(notes("m1"), "");
    ASSERT_TRUE(save("m1", "итоги: ✅").resolved);
    ASSERT_TRUE(save("m2", "другая").resolved);
    EXPECT_EQ(notes("m1"), "итоги: ✅");
    EXPECT_EQ(notes("m2"), "другая");
    EXPECT_EQ(t.app->app_state().storage.lock()->get_setting("meeting_notes_m1"), "итоги: ✅");
    // Emptied notes leave no row behind.
    ASSERT_TRUE(save("m1", "").resolved);
    EXPECT_EQ(notes("m1"), "");
    // The command answers "" for a missing row as well as for an empty one, so only the storage
    // lookup can show that the row is gone.
    EXPECT_EQ(t.app->app_state().storage.lock()->get_setting("meeting_notes_m1"), std::nullopt);
}

TEST_F(MeetingNotesTest, SigningOutRemovesEveryMeetingsNotesAndNothingElse) {
    // Storage is fetched anew in each statement, so it is not held while the notes() commands run.
    auto storage = [&] { return t.app->app_state().storage.lock(); };
    ASSERT_TRUE(save("m1", "a").resolved);
    ASSERT_TRUE(save("x_y", "b").resolved);
    // Neighbours of the key range stay.
    storage()->set_setting("meeting_notes", "not notes");
    // In an SQL LIKE pattern the underscore matches any one character, so "meeting_notes_%" would
    // remove this key too.
    storage()->set_setting("meeting_notesX", "not notes");
    storage()->set_setting("theme", "dark");
    storage()->remove_all_meeting_notes();
    EXPECT_EQ(notes("m1"), "");
    EXPECT_EQ(notes("x_y"), "");
    EXPECT_EQ(storage()->get_setting("meeting_notes"), "not notes");
    EXPECT_EQ(storage()->get_setting("meeting_notesX"), "not notes");
    EXPECT_EQ(storage()->get_setting("theme"), "dark");

    ASSERT_TRUE(save("m3", "c").resolved);
    ASSERT_TRUE(t.call("sign_out").resolved);
    EXPECT_EQ(notes("m3"), "");
}

TEST_F(MeetingNotesTest, RefusesWhatNoMeetingHas) {
    // The size limit is tested on both sides: 256 * 1024 + 1 = 262145 characters are refused here,
    // and 262144 are accepted below. An id of 129 characters gets the same answer as an empty one.
    const struct {
        json args;
        const char* failure;
    } cases[] = {
        {{{"meetingId", ""}, {"notes", "x"}}, "No such meeting"},
        {{{"meetingId", std::string(129, 'm')}, {"notes", "x"}}, "No such meeting"},
        {{{"meetingId", "m"}, {"notes", std::string(256 * 1024 + 1, 'n')}},
         "The notes are too long"},
    };
    for (const auto& c : cases) {
        auto answer = t.call("save_meeting_notes", c.args);
        EXPECT_FALSE(answer.resolved);
        EXPECT_EQ(answer.value, c.failure);
    }
    EXPECT_TRUE(save("m", std::string(256 * 1024, 'n')).resolved);
    // Reading refuses an empty id as saving does; it does not answer with empty notes.
    EXPECT_FALSE(t.call("get_meeting_notes", {{"meetingId", ""}}).resolved);
}

}  // namespace
}  // namespace lumora
