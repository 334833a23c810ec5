/*
 * Checks the settings functions directly, in two independent halves. The storage half writes with
 * write_settings, looks at raw rows with stored and reads back with read_settings, which separates
 * what is kept from what is answered. The JSON half converts a record with settings_to_json and
 * settings_from_json and touches no storage. Both use the same sample record, whose texts are
 * non-empty, so no default can replace them.
 */
#include "messaging/settings.hpp"

#include <gtest/gtest.h>

#include "common/error.hpp"
#include "support/storage_fixture.hpp"

namespace lumora {
namespace {

using SettingsStorage = testing::StorageTest;

// The texts all differ from one another, so two swapped fields fail a comparison. Of the three
// flags, notify_sounds alone keeps its default.
Settings sample_settings() {
    return Settings{
        .nickname = "Аня",
        .public_key = "PK",
        .status = "away",
        .status_text = "в отпуске",
        .lan_enabled = false,
        .notify_sounds = true,
        .theme = "dark",
        .avatar_data = "data:image/png;base64,AAAA",
        .custom_id = "anya",
        .auto_response = "auto",
        .history_enabled = false,
        .allow_list = "a\nb",
        .deny_list = "c",
        .invisible_list = "d",
        .ignore_list = "e",
        .away_message = "away text",
        .dnd_message = "dnd text",
        .theme_skin = "paper",
    };
}

// Turns the outcome into text so that one comparison covers both: a write that throws nothing
// gives "(written)", which matches none of the expected errors.
std::string write_error(Storage& storage, const Settings& settings) {
    try {
        write_settings(storage, settings);
    } catch (const Error& error) {
        return error.what();
    }
    return "(written)";
}

const Settings defaults = [] {
    Settings settings;
    settings.theme = "system";
    settings.away_message = "Я отошёл — отвечу позже.";
    settings.dnd_message = "Не беспокоить — отвечу позже.";
    settings.theme_skin = "terminal";
    return settings;
}();

TEST_F(SettingsStorage, FreshDatabaseGivesTheDefaults) {
    const Settings settings = read_settings(storage_);
    EXPECT_EQ(settings, defaults);
    // The comparison above would also pass if Settings itself started the flags as false, since
    // defaults takes them from there; this line pins them to true.
    EXPECT_TRUE(settings.lan_enabled && settings.notify_sounds && settings.history_enabled);
}

TEST_F(SettingsStorage, UnreadableRowsGiveTheDefaults) {
    make_settings_unreachable();
    EXPECT_EQ(read_settings(storage_), defaults);
}

TEST_F(SettingsStorage, OnlyTheExactTextFalseTurnsAFlagOff) {
    // The match is exact and case-sensitive, so an unknown or damaged text such as "False", "0" or
    // an empty one leaves the flag on.
    const std::pair<std::string, bool> cases[] = {{"false", false}, {"true", true}, {"False", true},
                                                  {"0", true},      {"", true},     {"no", true}};
    for (const auto& [stored_text, expected] : cases) {
        for (const char* key : {"lan_enabled", "notify_sounds", "history_enabled"}) {
            storage_.set_setting(key, stored_text);
        }
        const Settings settings = read_settings(storage_);
        EXPECT_EQ(settings.lan_enabled, expected) << stored_text;
        EXPECT_EQ(settings.notify_sounds, expected) << stored_text;
        EXPECT_EQ(settings.history_enabled, expected) << stored_text;
    }
}

TEST_F(SettingsStorage, RoundTripsEveryFieldButThePublicKey) {
    // The sample carries "PK", so finding this earlier value afterwards proves that writing skips
    // the key.
    storage_.set_setting("public_key", "identity key");
    write_settings(storage_, sample_settings());

    Settings expected = sample_settings();
    expected.public_key = "identity key";
    EXPECT_EQ(read_settings(storage_), expected);
    EXPECT_EQ(stored("lan_enabled"), "false");
    EXPECT_EQ(stored("notify_sounds"), "true");
}

TEST_F(SettingsStorage, EmptyTextsAreStoredButAnsweredWithTheirDefaults) {
    // Filled first, so that the second write has to replace real values with empty ones rather
    // than find no rows.
    write_settings(storage_, sample_settings());
    Settings cleared = sample_settings();
    cleared.theme.clear();
    cleared.away_message.clear();
    cleared.dnd_message.clear();
    cleared.theme_skin.clear();
    cleared.custom_id.clear();
    write_settings(storage_, cleared);

    for (const char* key : {"theme", "away_message", "dnd_message", "theme_skin", "custom_id"}) {
        EXPECT_EQ(stored(key), "") << key;
    }
    const Settings read = read_settings(storage_);
    EXPECT_EQ(read.theme, "system");
    EXPECT_EQ(read.away_message, "Я отошёл — отвечу позже.");
    EXPECT_EQ(read.dnd_message, "Не беспокоить — отвечу позже.");
    EXPECT_EQ(read.theme_skin, "terminal");
    // The default of custom_id is itself empty, so it alone of the five reads back as stored.
    EXPECT_EQ(read.custom_id, "");
}

TEST_F(SettingsStorage, AnEmptyAvatarKeepsTheStoredOne) {
    write_settings(storage_, sample_settings());
    Settings without_avatar = sample_settings();
    without_avatar.avatar_data.clear();
    // Changed in the same write, so that a kept avatar cannot be explained by the second write
    // doing nothing.
    without_avatar.nickname = "Анна";
    write_settings(storage_, without_avatar);

    const Settings read = read_settings(storage_);
    EXPECT_EQ(read.avatar_data, "data:image/png;base64,AAAA");
    EXPECT_EQ(read.nickname, "Анна");
}

TEST_F(SettingsStorage, AFailedWriteIsReportedAfterTheOthersRan) {
    // Both fields are refused, but theme precedes dnd_message, so its error is the one kept until
    // the remaining fields have been written and then thrown.
    refuse_writes_of("theme", "disk full");
    refuse_writes_of("dnd_message", "second failure");
    EXPECT_EQ(write_error(storage_, sample_settings()), "disk full");

    // Fields before and after the failed ones are written all the same.
    EXPECT_EQ(stored("nickname"), "Аня");
    EXPECT_EQ(stored("notify_sounds"), "true");
    EXPECT_EQ(stored("theme_skin"), "paper");
    EXPECT_EQ(stored("theme"), std::nullopt);
    EXPECT_EQ(stored("dnd_message"), std::nullopt);
}

TEST_F(SettingsStorage, UnreachableStorageIsReportedOnWriting) {
    make_settings_unreachable();
    EXPECT_EQ(write_error(storage_, sample_settings()), "no such table: settings");
}

TEST_F(SettingsStorage, SetStatusWritesBothAndIgnoresAFailure) {
    set_status(storage_, "dnd", "на встрече");
    EXPECT_EQ(stored("status"), "dnd");
    EXPECT_EQ(stored("status_text"), "на встрече");

    // The two values are written separately: with status refused, the text still changes, which
    // leaves "dnd" beside an empty text. The caller gets no sign of it.
    refuse_writes_of("status", "disk full");
    set_status(storage_, "online", "");
    EXPECT_EQ(stored("status"), "dnd");
    EXPECT_EQ(stored("status_text"), "");
}

TEST(SettingsJson, WritesThe18FieldsInDeclaredOrder) {
    const std::string expected =
        R"({"nickname":"Аня","public_key":"PK","status":"away","status_text":"в отпуске",)"
        R"("lan_enabled":false,"notify_sounds":true,"theme":"dark",)"
        R"("avatar_data":"data:image/png;base64,AAAA","custom_id":"anya","auto_response":"auto",)"
        R"("history_enabled":false,"allow_list":"a\nb","deny_list":"c","invisible_list":"d",)"
        R"("ignore_list":"e","away_message":"away text","dnd_message":"dnd text",)"
        R"("theme_skin":"paper"})";
    // Comparing the dumped text also pins the field order, which comparing plain json objects
    // would not.
    EXPECT_EQ(settings_to_json(sample_settings()).dump(), expected);
}

TEST(SettingsJson, ReadsTheObjectAndTheArrayForm) {
    // Plain nlohmann::json sorts its keys, so reading must find the fields by name and not by
    // position.
    const auto written = nlohmann::json(settings_to_json(sample_settings()));
    EXPECT_EQ(settings_from_json(written), sample_settings());

    auto with_extra = written;
    with_extra["unknown"] = 1;
    EXPECT_EQ(settings_from_json(with_extra), sample_settings());

    auto as_array = nlohmann::json::array();
    // Iterated before any conversion to plain json, since the array form relies on the declared
    // order that sorting would destroy.
    const auto ordered = settings_to_json(sample_settings());
    for (const auto& [key, value] : ordered.items()) {
        as_array.push_back(nlohmann::json(value));
    }
    EXPECT_EQ(settings_from_json(as_array), sample_settings());
}

TEST(SettingsJson, RefusesIncompleteOrMistypedRecords) {
    const auto written = nlohmann::json(settings_to_json(sample_settings()));
    struct Case {
        nlohmann::json value;
        std::string error;
    };
    auto without_skin = written;
    without_skin.erase("theme_skin");
    auto flag_as_text = written;
    flag_as_text["notify_sounds"] = "true";
    auto text_as_null = written;
    text_as_null["avatar_data"] = nullptr;
    // Null counts as a wrong type rather than as an absent field, and a value of neither accepted
    // form is refused with the found type named.
    const Case cases[] = {
        {without_skin, "missing field `theme_skin`"},
        {flag_as_text, "invalid type for field `notify_sounds`: found string, expected a boolean"},
        {text_as_null, "invalid type for field `avatar_data`: found null, expected a string"},
        {nlohmann::json::array({"a", "b"}), "invalid length 2, expected an array of 18 values"},
        {nlohmann::json(5),
         "invalid type: found number, expected an object or an array of 18 values"},
    };
    for (const auto& c : cases) {
        try {
            settings_from_json(c.value);
            ADD_FAILURE() << "accepted " << c.value.dump();
        } catch (const Error& error) {
            EXPECT_EQ(error.what(), c.error);
        }
    }
}

}  // namespace
}  // namespace lumora
