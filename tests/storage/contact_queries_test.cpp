/*
 * Checks how contacts are stored, listed, named, blocked and deleted, above all which call may
 * write which column. An upsert carries what the peer reports about itself and leaves the user's
 * own fields alone once the contact exists; alias, notes, favourite and block flags, folder and
 * avatar have separate calls. Most results are read back through list_contacts, which leaves
 * blocked contacts out, so tests about those use the blocked check or raw SQL instead.
 */
#include <gtest/gtest.h>

#include "common/json_record.hpp"
#include "storage/row_reader.hpp"
#include "storage_fixture.hpp"

namespace lumora {
namespace {

// Fills in what the tests vary and leaves every other field at the default of Contact. An upsert
// made from such a record therefore also carries an absent status text and last-seen time, and
// those overwrite stored values.
Contact contact(std::string key, std::string nickname, std::string status = "offline") {
    Contact c;
    c.public_key = std::move(key);
    c.nickname = std::move(nickname);
    c.status = std::move(status);
    c.added_at = 1000;
    return c;
}

std::vector<std::string> keys_of(const std::vector<Contact>& contacts) {
    std::vector<std::string> keys;
    for (const auto& c : contacts)
        keys.push_back(c.public_key);
    return keys;
}

using ContactQueries = testing::StorageTest;

TEST_F(ContactQueries, ListOrdersByPresenceThenNicknameIgnoringAsciiCase) {
    struct Row {
        const char* key;
        const char* nickname;
        const char* status;
    };
    // The rows come in a mixed order so that insertion order cannot pass for the sort.
    const Row rows[] = {
        {"busy", "Busy", "busy"},       {"dnd", "Dnd", "dnd"},    {"bob", "bob", "online"},
        {"alice", "Alice", "online"},   {"away", "Away", "away"}, {"zed", "Zed", "offline"},
        {"anna", "anna", "invisible"},  {"cyr-b", "Борис", "na"}, {"cyr-a", "Анна", "na"},
        {"blocked", "Aaron", "online"},
    };
    for (const auto& row : rows)
        storage_.upsert_contact(contact(row.key, row.nickname, row.status));
    // The last argument blocks the contact. "Aaron" is online and would otherwise lead the list,
    // so its absence below shows that blocked contacts are left out.
    storage_.update_contact_local("blocked", std::nullopt, std::nullopt, false, true);

    // Rank 3 holds everything but online, away and busy, ordered by nickname alone;
    // the alias never takes part.
    storage_.update_contact_local("zed", std::string("Aardvark"), std::nullopt, false, false);
    // "anna" before "Dnd" and "Zed" shows that case is ignored: by plain bytes the capitals would
    // come first. "Zed" stays behind "Dnd" although its alias is "Aardvark". The Cyrillic
    // nicknames follow the Latin ones, "Анна" before "Борис", as their byte values do.
    EXPECT_EQ(keys_of(storage_.list_contacts()),
              (std::vector<std::string>{"alice", "bob", "away", "busy", "anna", "dnd", "zed",
                                        "cyr-a", "cyr-b"}));
}

TEST_F(ContactQueries, AnUnreadableRowIsLeftOutWhileStrayAvatarOrFolderValuesReadAsAbsent) {
    storage_.upsert_contact(contact("a", "A", "online"));
    storage_.upsert_contact(contact("b", "B", "online"));
    // A contact without status cannot form a record: the rest of the list stays.
    execute("UPDATE contacts SET status = NULL WHERE public_key = 'b'");
    EXPECT_EQ(keys_of(storage_.list_contacts()), (std::vector<std::string>{"a"}));
    // A stray avatar or folder value (the columns hold text, so only a blob can
    // stray) reads as absent instead.
    execute("UPDATE contacts SET avatar_data = x'00', local_folder = x'01' WHERE public_key = 'a'");
    // Unlike the missing status above, these values must not cost the contact its place in the
    // list, because both fields may be absent in a valid record.
    auto contacts = storage_.list_contacts();
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(contacts[0].avatar_data, std::nullopt);
    EXPECT_EQ(contacts[0].local_folder, std::nullopt);
}

TEST_F(ContactQueries, UpsertUpdatesOnlyThePresenceColumnsOfAKnownContact) {
    // The presence fields start with values of their own, so that the second upsert visibly
    // replaces or clears them.
    Contact first = contact("pk", "Old", "online");
    first.status_text = "here";
    first.last_seen = 5;
    first.verified = true;
    storage_.upsert_contact(first);
    storage_.update_contact_local("pk", std::string("alias"), std::string("notes"), true, false);
    storage_.set_contact_avatar("pk", "data:image/png;base64,AA==");
    storage_.set_contact_folder("pk", std::string("Работа"));
    // Taken after the local fields are set, this copy also holds the stored id and creation time,
    // which makes it the baseline for what the next upsert must not touch.
    const Contact stored = storage_.list_contacts().at(0);

    // Each field that an upsert has to ignore for a known contact gets a value that differs from
    // the stored one, so any column written by mistake shows up in the comparison.
    Contact again = contact("pk", "New", "away");
    again.id = 999;
    again.added_at = 2000;
    again.local_alias = "other";
    again.notes = "other";
    again.is_favorite = false;
    again.avatar_data = "other";
    again.local_folder = "other";
    storage_.upsert_contact(again);

    auto contacts = storage_.list_contacts();
    ASSERT_EQ(contacts.size(), 1u);
    // Five fields differ from the baseline. The status text, last-seen time and verified mark are
    // not set in the second record, and they are cleared rather than kept: a caller has to pass
    // the complete presence, not just what changed.
    Contact expected = stored;
    expected.nickname = "New";
    expected.status = "away";
    expected.status_text = std::nullopt;
    expected.last_seen = std::nullopt;
    expected.verified = false;
    EXPECT_EQ(contacts[0], expected);
    EXPECT_EQ(integer("SELECT count(*) FROM contacts"), 1);
}

TEST_F(ContactQueries, UpsertNeverUnblocksAndANewContactTakesTheRecordFlags) {
    Contact blocked = contact("pk", "n");
    blocked.is_blocked = true;
    blocked.is_favorite = true;
    storage_.upsert_contact(blocked);
    // A sum of 2 means that both flags were stored. It is read with SQL because a blocked contact
    // is not in the list.
    EXPECT_EQ(integer("SELECT is_blocked + is_favorite FROM contacts"), 2);
    // This record is not blocked, yet the stored flag must win. Otherwise a routine presence
    // update would undo the user's block.
    storage_.upsert_contact(contact("pk", "n"));
    EXPECT_TRUE(storage_.is_blocked_contact("pk"));
    EXPECT_TRUE(storage_.list_contacts().empty());
}

TEST_F(ContactQueries, BlockedAndUnblockedChecks) {
    storage_.upsert_contact(contact("open", "n"));
    storage_.upsert_contact(contact("closed", "n"));
    storage_.upsert_contact(contact("null-flag", "n"));
    storage_.update_contact_local("closed", std::nullopt, std::nullopt, false, true);
    execute("UPDATE contacts SET is_blocked = NULL WHERE public_key = 'null-flag'");
    struct Case {
        const char* key;
        bool known_unblocked;
        bool blocked;
    };
    // The two checks are not opposites: a stranger fails both. Code that must accept only known
    // contacts therefore cannot rely on the blocked check being false.
    const Case cases[] = {
        {"open", true, false},
        {"closed", false, true},
        {"null-flag", true, false},  // NULL counts as not blocked
        {"stranger", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(storage_.is_known_unblocked_contact(c.key), c.known_unblocked);
        EXPECT_EQ(storage_.is_blocked_contact(c.key), c.blocked);
    }
}

TEST_F(ContactQueries, TheNameOfAContactIsItsAliasElseItsNicknameAndBlockedOnesHaveNone) {
    storage_.upsert_contact(contact("aliased", "Лиса"));
    storage_.upsert_contact(contact("plain", "Медведь"));
    storage_.upsert_contact(contact("blocked", "Волк"));
    storage_.update_contact_local("aliased", std::string("Лисичка"), std::nullopt, false, false);
    storage_.update_contact_local("blocked", std::nullopt, std::nullopt, false, true);
    // An alias replaces the nickname, so "Лиса" is shown as "Лисичка". A blocked contact and a
    // stranger both give no name, and the caller cannot tell which of them it was.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"aliased", "Лисичка"},
        {"plain", "Медведь"},
        {"blocked", std::nullopt},
        {"stranger", std::nullopt},
    };
    for (const auto& [key, name] : cases)
        EXPECT_EQ(storage_.contact_name(key), name) << key;
}

TEST_F(ContactQueries, LocalFieldsFolderAvatarAndPresence) {
    storage_.upsert_contact(contact("pk", "n"));
    // Alias, notes, favourite and blocked are written together. No value does not mean "leave as
    // it is", so whoever changes one of them has to pass the current values of the others.
    storage_.update_contact_local("pk", std::string("alias"), std::string("notes"), true, false);
    storage_.set_contact_folder("pk", std::string("Семья"));
    storage_.set_contact_avatar("pk", "https://example.org/a.png");
    auto c = storage_.list_contacts().at(0);
    EXPECT_EQ(c.local_alias, "alias");
    EXPECT_EQ(c.notes, "notes");
    EXPECT_TRUE(c.is_favorite);
    EXPECT_EQ(c.local_folder, "Семья");
    EXPECT_EQ(c.avatar_data, "https://example.org/a.png");

    // Absent values clear what was there.
    storage_.update_contact_local("pk", std::nullopt, std::nullopt, false, false);
    storage_.set_contact_folder("pk", std::nullopt);
    // The presence call takes no time from its caller. The last-seen time comes from the clock
    // during the call, and the window around it gives the bounds to check it against.
    testing::NowWindow window;
    storage_.update_contact_presence("pk", "busy", std::string("в пути"));
    window.close();
    c = storage_.list_contacts().at(0);
    EXPECT_EQ(c.local_alias, std::nullopt);
    EXPECT_EQ(c.notes, std::nullopt);
    EXPECT_FALSE(c.is_favorite);
    EXPECT_EQ(json_record::write(c)["local_folder"], nullptr);
    EXPECT_EQ(c.status, "busy");
    EXPECT_EQ(c.status_text, "в пути");
    ASSERT_TRUE(c.last_seen);
    EXPECT_TRUE(window.holds(*c.last_seen));
}

TEST_F(ContactQueries, TheVerifiedMarkChangesOnlyThatContactBlockedOrNot) {
    storage_.upsert_contact(contact("pk", "n"));
    storage_.upsert_contact(contact("other", "n"));
    storage_.upsert_contact(contact("blocked", "n"));
    storage_.update_contact_local("blocked", std::nullopt, std::nullopt, false, true);
    // Reads the column directly, since the list would not show the blocked contact.
    const auto verified_of = [&](const std::string& key) {
        return integer("SELECT verified FROM contacts WHERE public_key = '" + key + "'");
    };

    storage_.set_contact_verified("pk", true);
    storage_.set_contact_verified("blocked", true);
    storage_.set_contact_verified("stranger", true);  // no such contact: no error, no row
    EXPECT_EQ(verified_of("pk"), 1);
    EXPECT_EQ(verified_of("other"), 0);
    EXPECT_EQ(verified_of("blocked"), 1);
    EXPECT_EQ(integer("SELECT count(*) FROM contacts"), 3);

    const Contact before = storage_.list_contacts().at(0);
    storage_.set_contact_verified("pk", false);
    Contact expected = before;
    expected.verified = false;
    EXPECT_EQ(storage_.list_contacts().at(0), expected) << "nothing but the mark changes";
}

TEST_F(ContactQueries, DeleteRemovesOnlyTheContactRow) {
    storage_.upsert_contact(contact("pk", "n"));
    storage_.upsert_contact(contact("other", "n"));
    // The chat, the message and the request all carry the contact's key, which makes them the rows
    // a delete by key could wrongly take along.
    auto chat = storage_.get_or_create_direct_chat("pk");
    insert_message(chat, "pk", 10, "hi");
    storage_.add_contact_request("pk", "n", "incoming");
    storage_.delete_contact("pk");
    // A key without a contact is accepted quietly and must not affect the remaining one.
    storage_.delete_contact("nobody");
    EXPECT_EQ(keys_of(storage_.list_contacts()), (std::vector<std::string>{"other"}));
    // The conversation and the request survive the contact. As direct chats are found by peer key,
    // the old chat can still be reached under the same key.
    EXPECT_EQ(integer("SELECT count(*) FROM chats"), 1);
    EXPECT_EQ(integer("SELECT count(*) FROM messages"), 1);
    EXPECT_EQ(integer("SELECT count(*) FROM contact_requests"), 1);
}

}  // namespace
}  // namespace lumora
