/*
 * Calls the settings, status, remembered e-mail, stealth list and safety number commands by name
 * with JSON arguments and compares what comes back. Where a command should answer, the tests use
 * result, and where it should be refused with an error text, failure. Many then look at the raw
 * rows through stored, because an answer can differ from its row when a default is filled in. A
 * start call has to run before a command: one fixture makes it in its constructor, the other
 * leaves it to its tests.
 */
#include <gtest/gtest.h>

#include "support/command_fixture.hpp"

namespace lumora {
namespace {

using nlohmann::json;
using testing::MessagingCommandTest;

// A complete record with two special points: theme and dnd_message are empty, so they read back as
// defaults, and public_key holds a value that saving must not store. The flag notify_sounds equals
// its default, so it cannot show by itself that it was written.
json saved_settings() {
    return {{"nickname", "Аня"},
            {"public_key", "someone else"},
            {"status", "away"},
            {"status_text", "в отпуске"},
            {"lan_enabled", false},
            {"notify_sounds", true},
            {"theme", ""},
            {"avatar_data", "data:,A"},
            {"custom_id", "anya"},
            {"auto_response", "auto"},
            {"history_enabled", false},
            {"allow_list", "a\nb"},
            {"deny_list", "c"},
            {"invisible_list", "d"},
            {"ignore_list", "e"},
            {"away_message", "brb"},
            {"dnd_message", ""},
            {"theme_skin", "amber"}};
}

class SettingsCommands : public MessagingCommandTest {
  protected:
    SettingsCommands() { start_without_identity(); }
    // The row's text before any default is applied; std::nullopt means that there is no row, which
    // differs from a row holding an empty text.
    std::optional<std::string> stored(const char* key) { return storage()->get_setting(key); }
};

TEST_F(SettingsCommands, FreshDatabaseAnswersTheDefaults) {
    const json expected = {{"nickname", ""},
                           {"public_key", ""},
                           {"status", ""},
                           {"status_text", ""},
                           {"lan_enabled", true},
                           {"notify_sounds", true},
                           {"theme", "system"},
                           {"avatar_data", ""},
                           {"custom_id", ""},
                           {"auto_response", ""},
                           {"history_enabled", true},
                           {"allow_list", ""},
                           {"deny_list", ""},
                           {"invisible_list", ""},
                           {"ignore_list", ""},
                           {"away_message", "Я отошёл — отвечу позже."},
                           {"dnd_message", "Не беспокоить — отвечу позже."},
                           {"theme_skin", "terminal"}};
    EXPECT_EQ(result("get_settings"), expected);
}

TEST_F(SettingsCommands, SaveStoresEveryFieldButThePublicKey) {
    storage()->set_setting("public_key", "mine");
    EXPECT_EQ(result("save_settings", {{"settings", saved_settings()}}), nullptr);

    json expected = saved_settings();
    expected["public_key"] = "mine";
    expected["theme"] = "system";
    expected["dnd_message"] = "Не беспокоить — отвечу позже.";
    EXPECT_EQ(result("get_settings"), expected);
    EXPECT_EQ(stored("theme"), "") << "the empty theme is stored as it came";
    EXPECT_EQ(stored("lan_enabled"), "false");

    // An empty avatar in a save leaves the stored one in place, unlike an empty theme, which is
    // written as it is.
    json without_avatar = saved_settings();
    without_avatar["avatar_data"] = "";
    result("save_settings", {{"settings", without_avatar}});
    EXPECT_EQ(result("get_settings")["avatar_data"], "data:,A");
}

TEST_F(SettingsCommands, SaveTakesTheArrayFormInFieldOrder) {
    // The array form carries no names, so position decides the field. The keys are spelled out
    // because a json object iterates alphabetically; checking the first and the eighteenth value
    // would reveal a shift.
    json values = json::array();
    for (const char* key : {"nickname", "public_key", "status", "status_text", "lan_enabled",
                            "notify_sounds", "theme", "avatar_data", "custom_id", "auto_response",
                            "history_enabled", "allow_list", "deny_list", "invisible_list",
                            "ignore_list", "away_message", "dnd_message", "theme_skin"})
        values.push_back(saved_settings()[key]);
    EXPECT_EQ(result("save_settings", {{"settings", values}}), nullptr);
    EXPECT_EQ(stored("nickname"), "Аня");
    EXPECT_EQ(stored("theme_skin"), "amber");
}

TEST_F(SettingsCommands, AnIncompleteOrMistypedRecordIsRefusedAndNothingIsWritten) {
    json missing = saved_settings();
    missing.erase("theme_skin");
    json mistyped = saved_settings();
    mistyped["notify_sounds"] = "true";
    for (const json& settings : {missing, mistyped, json::array({"Аня"}), json("text")}) {
        EXPECT_TRUE(failure("save_settings", {{"settings", settings}})
                        .starts_with("invalid args `settings` for command `save_settings`: "))
            << settings;
    }
    EXPECT_TRUE(failure("save_settings").starts_with("invalid args `settings`"));
    // Two of the refused records carry a valid nickname and status, so a row here would mean that
    // writing began before the whole record was checked.
    EXPECT_EQ(stored("nickname"), std::nullopt);
    EXPECT_EQ(stored("status"), std::nullopt);
}

TEST_F(SettingsCommands, SaveReportsTheFirstFailedWriteAfterWritingTheRest) {
    // Each trigger aborts the insert of one key, and its RAISE text becomes the error of that
    // write. On a fresh database a save inserts these rows, so BEFORE INSERT is enough.
    for (const char* key : {"status", "theme"}) {
        storage()->database().execute(std::string("CREATE TEMP TRIGGER refuse_") + key +
                                      " BEFORE INSERT ON main.settings WHEN NEW.key = '" + key +
                                      "' BEGIN SELECT RAISE(ABORT, 'no room for " + key +
                                      "'); END");
    }
    // In field order status comes before theme, so its error is the one answered; theme_skin comes
    // after both and is still written.
    EXPECT_EQ(failure("save_settings", {{"settings", saved_settings()}}), "no room for status");
    EXPECT_EQ(stored("nickname"), "Аня");
    EXPECT_EQ(stored("theme_skin"), "amber");
    EXPECT_EQ(stored("status"), std::nullopt);
}

TEST_F(SettingsCommands, SetStatusWritesBothValuesUncheckedAndIgnoresFailures) {
    EXPECT_EQ(result("set_status", {{"status", "dnd"}, {"text", "на встрече"}}), nullptr);
    EXPECT_EQ(stored("status"), "dnd");
    EXPECT_EQ(stored("status_text"), "на встрече");
    EXPECT_EQ(result("set_status", {{"status", "anything"}, {"text", ""}}), nullptr);
    EXPECT_EQ(stored("status"), "anything");

    // The status row exists by now, so the next write is an update and meets the refusal; the
    // command still answers null and the old value stays.
    refuse("UPDATE", "settings", "disk full");
    EXPECT_EQ(result("set_status", {{"status", "away"}, {"text", "x"}}), nullptr);
    EXPECT_EQ(stored("status"), "anything");
}

TEST_F(SettingsCommands, TheRememberedEmailIsNullUntilSavedAndBoundInLength) {
    EXPECT_EQ(result("get_remembered_email"), nullptr);
    // An account without an e-mail is remembered as an empty one.
    EXPECT_EQ(result("save_remembered_email", {{"email", ""}}), nullptr);
    EXPECT_EQ(result("get_remembered_email"), "");
    // 242 letters plus the 12 characters of "@example.org" make 254, the longest accepted; one "x"
    // more gives 255 and is refused.
    const std::string longest = std::string(242, 'a') + "@example.org";
    result("save_remembered_email", {{"email", longest}});
    EXPECT_EQ(result("get_remembered_email"), longest);

    const struct {
        json args;
        const char* failure;
    } cases[] = {
        {{{"email", longest + "x"}}, "The e-mail address is too long"},
        {{{"email", nullptr}}, "invalid args `email`"},
        {json::object(), "invalid args `email`"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(failure("save_remembered_email", c.args).starts_with(c.failure)) << c.args;
    EXPECT_EQ(result("get_remembered_email"), longest);
    // Not one of the settings the settings page reads and writes.
    EXPECT_FALSE(result("get_settings").contains("remembered_email"));
}

TEST_F(SettingsCommands, StealthListChangesAsStoredText) {
    struct Case {
        std::optional<std::string> before;
        const char* command;
        const char* key;
        const char* after;
    };
    // A change splits the text, alters the entries and joins them again: ",a,,b," gives a and b,
    // and adding c stores "a,b,c". Keys compare exactly, so removing "b" from "a, b" meets " b"
    // and changes nothing. A key holding a comma is stored as it is and later reads as two
    // entries.
    const Case cases[] = {
        {std::nullopt, "add_stealth", "a", "a"}, {"a", "add_stealth", "a", "a"},
        {"a,b,a", "remove_stealth", "a", "b"},   {",a,,b,", "add_stealth", "c", "a,b,c"},
        {"a,b", "add_stealth", "", "a,b,"},      {"a", "add_stealth", "x,y", "a,x,y"},
        {"a, b", "remove_stealth", "b", "a, b"}, {std::nullopt, "remove_stealth", "a", ""},
    };
    for (const auto& c : cases) {
        storage()->database().execute("DELETE FROM settings WHERE key = 'stealth_list'");
        if (c.before)
            storage()->set_setting("stealth_list", *c.before);
        EXPECT_EQ(result(c.command, {{"pk", c.key}}), nullptr);
        // A missing row would not equal even an empty text, so the last case also proves that
        // removing from no row writes an empty one.
        EXPECT_EQ(stored("stealth_list"), c.after) << c.command << " " << c.key;
    }
    storage()->set_setting("stealth_list", "a,,x, y");
    EXPECT_EQ(result("get_stealth_list"), (json{"a", "x", " y"}));
}

TEST_F(SettingsCommands, StealthListReadsEmptyWithoutARow) {
    EXPECT_EQ(result("get_stealth_list"), json::array());
    storage()->set_setting("stealth_list", ",,");
    EXPECT_EQ(result("get_stealth_list"), json::array());
}

TEST_F(SettingsCommands, StealthChangesAnswerTheStorageErrorAndListsReadEmpty) {
    storage()->set_setting("stealth_list", "a");
    refuse("UPDATE", "settings", "disk full");
    EXPECT_EQ(failure("add_stealth", {{"pk", "b"}}), "disk full");
    EXPECT_EQ(failure("remove_stealth", {{"pk", "a"}}), "disk full");
    EXPECT_EQ(stored("stealth_list"), "a");

    // With the table gone under its name, reading fails too: changes report it, while the two
    // reading commands fall back to an empty list and the defaults.
    storage()->database().execute("ALTER TABLE settings RENAME TO settings_moved");
    EXPECT_EQ(failure("add_stealth", {{"pk", "b"}}), "no such table: settings");
    EXPECT_EQ(result("get_stealth_list"), json::array());
    EXPECT_EQ(result("get_settings")["theme"], "system");
}

class SafetyNumberCommand : public MessagingCommandTest {};

TEST_F(SafetyNumberCommand, UsesTheOwnKeyFromTheProfile) {
    start_with_profile_only(Profile{"me", "a"});
    // Ten groups of nine digits, eight single spaces and one double space make the 100 characters
    // checked below.
    const std::string worked_example =
        "086020022 091043001 007034065 065064022 093074034  035076003 097063050 023022056 "
        "080016055 097042000";
    EXPECT_EQ(result("get_safety_number", {{"peerPk", "bc"}}), worked_example);
    EXPECT_EQ(result("get_safety_number", {{"peerPk", ""}}).get<std::string>().size(), 100u);
}

TEST_F(SafetyNumberCommand, NeedsAProfile) {
    start_without_identity();
    EXPECT_EQ(failure("get_safety_number", {{"peerPk", "bc"}}), "No identity");
    // There is no profile here either, so this error shows that the arguments are checked before
    // the identity.
    EXPECT_TRUE(failure("get_safety_number").starts_with("invalid args `peerPk`"));
}

}  // namespace
}  // namespace lumora
