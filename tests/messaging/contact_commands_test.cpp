/*
 * Runs the contact and contact-request commands against the app's storage and checks what they
 * leave behind. Tests usually add a contact by command, or seed a request directly in storage,
 * then issue the command under test and read the outcome through the list commands. Where those
 * lists would hide a row, such as a blocked contact or an answered request, storage is asked
 * directly. Contacts have to be added before they are updated or put in a folder, because those
 * commands do not create a missing one.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "support/command_fixture.hpp"

namespace lumora {
namespace {

using nlohmann::json;
using testing::MessagingCommandTest;

class ContactCommands : public MessagingCommandTest {
  protected:
    // A new fixture is built for each test, so every test starts with no contacts or requests of
    // its own making.
    ContactCommands() { start_without_identity(); }

    json contacts() { return result("get_contacts"); }
    // Carries all the local fields, because an update replaces them together and a text left out
    // would be cleared. Only the blocked flag varies between callers.
    json local_update(const std::string& key, bool blocked) {
        return json{{"publicKey", key},
                    {"alias", "Ally"},
                    {"notes", "met at work"},
                    {"isFavorite", true},
                    {"isBlocked", blocked}};
    }
    // Reads the table itself, since get_contact_requests leaves out outgoing and answered
    // requests. Ordering by id gives the statuses in the order the requests were added.
    std::vector<std::string> request_statuses(const std::string& key) {
        auto statement = storage()->database().prepare(
            "SELECT status FROM contact_requests WHERE public_key = ?1 ORDER BY id");
        statement.bind(1, key);
        std::vector<std::string> statuses;
        while (statement.step())
            statuses.emplace_back(statement.column_text(0));
        return statuses;
    }
};

TEST_F(ContactCommands, AddingAgainRenamesButKeepsTheLocalDetailsAndTheFirstAddedTime) {
    EXPECT_EQ(result("add_contact", {{"publicKey", "alice"}, {"nickname", "Alice"}}), nullptr);
    EXPECT_EQ(result("update_contact", local_update("alice", false)), nullptr);
    EXPECT_EQ(result("set_contact_folder", {{"publicKey", "alice"}, {"folder", "Work"}}), nullptr);
    // Moves the virtual clock on so that the two adds have different times. Had the second add
    // stamped the row again, added_at would be 90 seconds past start_time and the check below
    // would fail.
    sleeper_->advance(std::chrono::seconds(90));
    EXPECT_EQ(result("add_contact", {{"publicKey", "alice"}, {"nickname", "Alice B."}}), nullptr);

    const json list = contacts();
    // The second add changes the existing row; the key does not get another one.
    ASSERT_EQ(list.size(), 1u);
    const json& alice = list[0];
    EXPECT_EQ(alice["public_key"], "alice");
    EXPECT_EQ(alice["nickname"], "Alice B.");
    EXPECT_EQ(alice["status"], "offline");
    EXPECT_EQ(alice["added_at"], start_time);
    EXPECT_EQ(alice["local_alias"], "Ally");
    EXPECT_EQ(alice["notes"], "met at work");
    EXPECT_EQ(alice["is_favorite"], true);
    EXPECT_EQ(alice["is_blocked"], false);
    EXPECT_EQ(alice["verified"], false);
    EXPECT_EQ(alice["local_folder"], "Work");
    // The list is const, so reading a field cannot create it: both fields have to be in the
    // answer, holding null.
    EXPECT_EQ(alice["status_text"], nullptr);
    EXPECT_EQ(alice["last_seen"], nullptr);
}

TEST_F(ContactCommands, LocalFieldsAreReplacedTogetherAndAbsentTextsClearThem) {
    struct Case {
        const char* name;
        json update;
        json alias, notes;
    };
    const Case cases[] = {
        {"texts given", local_update("bob", false), "Ally", "met at work"},
        {"alias missing",
         {{"publicKey", "bob"}, {"notes", "n"}, {"isFavorite", false}, {"isBlocked", false}},
         nullptr,
         "n"},
        {"both null",
         {{"publicKey", "bob"},
          {"alias", nullptr},
          {"notes", nullptr},
          {"isFavorite", false},
          {"isBlocked", false}},
         nullptr,
         nullptr},
    };
    result("add_contact", {{"publicKey", "bob"}, {"nickname", "Bob"}});
    for (const auto& c : cases) {
        // Fills in both texts and the favourite flag before each case, so a null seen afterwards
        // comes from that case's update and not from the one before.
        result("update_contact", local_update("bob", false));
        result("update_contact", c.update);
        const json bob = contacts().at(0);
        EXPECT_EQ(bob["local_alias"], c.alias) << c.name;
        EXPECT_EQ(bob["notes"], c.notes) << c.name;
        EXPECT_EQ(bob["is_favorite"], c.update["isFavorite"]) << c.name;
    }
}

TEST_F(ContactCommands, FolderIsSetAndNullOrAbsentRemovesIt) {
    result("add_contact", {{"publicKey", "bob"}, {"nickname", "Bob"}});
    // An explicit null and a missing folder argument have to act alike.
    for (const json& clearing :
         {json{{"publicKey", "bob"}, {"folder", nullptr}}, json{{"publicKey", "bob"}}}) {
        // Sets the folder again in each round, so that there is something to remove; the non-Latin
        // name must also come back unchanged.
        result("set_contact_folder", {{"publicKey", "bob"}, {"folder", "Семья"}});
        EXPECT_EQ(contacts().at(0)["local_folder"], "Семья");
        result("set_contact_folder", clearing);
        EXPECT_EQ(contacts().at(0)["local_folder"], nullptr) << clearing;
    }
}

TEST_F(ContactCommands, BlockingHidesTheContactAndAcceptingKeepsItBlocked) {
    result("add_contact", {{"publicKey", "carol"}, {"nickname", "Carol"}});
    result("update_contact", local_update("carol", true));
    EXPECT_EQ(contacts(), json::array());

    storage()->add_contact_request("carol", "Carol", "incoming");
    result("accept_contact_request", {{"publicKey", "carol"}, {"nickname", "Carol C."}});
    // Accepting stores the new nickname but does not lift the block, so the contact is still
    // missing from the list.
    EXPECT_EQ(contacts(), json::array());
    EXPECT_TRUE(storage()->is_blocked_contact("carol"));
    EXPECT_FALSE(storage()->is_known_unblocked_contact("carol"));

    result("update_contact", local_update("carol", false));
    ASSERT_EQ(contacts().size(), 1u);
    // The update that unblocked her carries no nickname, so this name can only have been stored by
    // the accept while she was blocked.
    EXPECT_EQ(contacts()[0]["nickname"], "Carol C.");
}

TEST_F(ContactCommands, BlockedContactsAreListedApartByNameUntilUnblocked) {
    for (const char* name : {"zed", "Bea", "amy", "kim"})
        result("add_contact", {{"publicKey", std::string("key-") + name}, {"nickname", name}});
    for (const char* name : {"zed", "Bea", "amy"})
        result("update_contact", local_update(std::string("key-") + name, true));
    // Leaves Bea and amy blocked, while zed returns to the ordinary list beside kim, who was never
    // blocked.
    result("update_contact", local_update("key-zed", false));

    const json blocked = result("get_blocked_contacts");
    ASSERT_EQ(blocked.size(), 2u);
    // Names are ordered without regard to case: by byte value "Bea" would precede "amy", and it
    // was also added and blocked first.
    EXPECT_EQ(blocked[0]["nickname"], "amy");
    EXPECT_EQ(blocked[1]["nickname"], "Bea");
    EXPECT_EQ(blocked[1]["public_key"], "key-Bea");
    EXPECT_EQ(blocked[1]["is_blocked"], true);
    EXPECT_EQ(blocked[1]["local_alias"], "Ally");
    EXPECT_EQ(contacts().size(), 2u);  // kim and zed
}

TEST_F(ContactCommands, AcceptingAfterRejectingLeavesEveryRequestOfTheKeyAccepted) {
    storage()->add_contact_request("dave", "Dave", "incoming");
    storage()->add_contact_request("dave", "Dave", "outgoing");
    result("add_contact", {{"publicKey", "dave"}, {"nickname", "Dave"}});

    EXPECT_EQ(result("reject_contact_request", {{"publicKey", "dave"}}), nullptr);
    // One rejection marks the key's requests in both directions, not just the incoming one.
    EXPECT_EQ(request_statuses("dave"), (std::vector<std::string>{"rejected", "rejected"}));
    EXPECT_EQ(contacts().size(), 1u) << "rejecting touches no contact";

    // A new request after a rejection gets its own row, which is why three statuses are expected
    // below.
    storage()->add_contact_request("dave", "Dave", "incoming");
    EXPECT_EQ(result("accept_contact_request", {{"publicKey", "dave"}, {"nickname", "D"}}),
              nullptr);
    // The accept covers the new pending request and also turns the two rejected ones, so no row of
    // this key contradicts the contact.
    EXPECT_EQ(request_statuses("dave"),
              (std::vector<std::string>{"accepted", "accepted", "accepted"}));
    EXPECT_EQ(contacts().at(0)["nickname"], "D");
}

TEST_F(ContactCommands, RequestListHoldsOnlyPendingIncomingOnesNewestFirst) {
    // With nothing stored, both lists answer an empty array rather than null.
    EXPECT_EQ(result("get_contact_requests"), json::array());
    EXPECT_EQ(contacts(), json::array());

    storage()->add_contact_request("erin", "Erin", "incoming");
    storage()->add_contact_request("frank", "Frank", "outgoing");
    storage()->add_contact_request("gina", "Gina", "incoming");
    storage()->add_contact_request("hugo", "Hugo", "incoming");
    // Of the four requests, frank's is dropped for its direction and hugo's for its status. That
    // leaves erin and gina, and gina comes first as the later one.
    result("reject_contact_request", {{"publicKey", "hugo"}});

    const json requests = result("get_contact_requests");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["public_key"], "gina");
    EXPECT_EQ(requests[1]["public_key"], "erin");
    EXPECT_EQ(requests[0]["direction"], "incoming");
    EXPECT_EQ(requests[0]["status"], "pending");
}

TEST_F(ContactCommands, ChangesToAnUnknownKeyDoNothingAndSucceed) {
    const std::pair<const char*, json> commands[] = {
        {"update_contact", local_update("nobody", true)},
        {"set_contact_folder", {{"publicKey", "nobody"}, {"folder", "x"}}},
        {"delete_contact", {{"publicKey", "nobody"}}},
        {"reject_contact_request", {{"publicKey", "nobody"}}},
    };
    // Unlike add_contact, these commands match existing rows only; finding none counts as success
    // and answers null.
    for (const auto& [command, args] : commands)
        EXPECT_EQ(result(command, args), nullptr) << command;
    EXPECT_EQ(contacts(), json::array());
}

TEST_F(ContactCommands, DeletingRemovesOnlyTheContactRow) {
    result("add_contact", {{"publicKey", "ivan"}, {"nickname", "Ivan"}});
    storage()->add_contact_request("ivan", "Ivan", "incoming");
    const std::int64_t chat = storage()->get_or_create_direct_chat("ivan");
    store_message(chat, "ivan", "привет", start_time);

    EXPECT_EQ(result("delete_contact", {{"publicKey", "ivan"}}), nullptr);
    EXPECT_EQ(contacts(), json::array());
    // The chat, its message and the pending request are not tied to the contact row and survive
    // its removal.
    EXPECT_EQ(storage()->list_messages(chat, 10).size(), 1u);
    EXPECT_EQ(result("get_contact_requests").size(), 1u);
}

TEST_F(ContactCommands, AcceptIsUndoneWhenTheRequestsCannotBeMarked) {
    storage()->add_contact_request("jane", "Jane", "incoming");
    // Makes only the second half of the accept fail: the contact can still be written, but the
    // request's status cannot be changed.
    refuse("UPDATE", "contact_requests", "disk full");
    EXPECT_EQ(failure("accept_contact_request", {{"publicKey", "jane"}, {"nickname", "Jane"}}),
              "disk full");
    // The contact written by the same command is taken back too, so an accept is stored whole or
    // not at all.
    EXPECT_EQ(contacts(), json::array());
    EXPECT_EQ(request_statuses("jane"), std::vector<std::string>{"pending"});
}

TEST_F(ContactCommands, AcceptLeavesTheRequestsPendingWhenTheContactCannotBeStored) {
    storage()->add_contact_request("kim", "Kim", "incoming");
    // The opposite failure: here the contact cannot be inserted, and the requests must not be
    // marked as accepted without it.
    refuse("INSERT", "contacts", "contacts are read-only");
    EXPECT_EQ(failure("accept_contact_request", {{"publicKey", "kim"}, {"nickname", "Kim"}}),
              "contacts are read-only");
    // A plain add meets the same refusal and hands the storage's text to the caller unchanged.
    EXPECT_EQ(failure("add_contact", {{"publicKey", "kim"}, {"nickname", "Kim"}}),
              "contacts are read-only");
    EXPECT_EQ(request_statuses("kim"), std::vector<std::string>{"pending"});
}

TEST_F(ContactCommands, ListsAnswerTheStorageErrorText) {
    // Removes both tables under the running app, so that each list command fails in its query and
    // the database's own message can be compared.
    storage()->database().execute("DROP TABLE contacts; DROP TABLE contact_requests");
    EXPECT_EQ(failure("get_contacts"), "no such table: contacts");
    EXPECT_EQ(failure("get_contact_requests"), "no such table: contact_requests");
}

TEST_F(ContactCommands, MistypedArgumentsAreRefusedBeforeAnythingIsWritten) {
    // The calls cover a missing required text, a number as the key, a missing required flag, and
    // optional texts of the wrong type. Optional texts may be null or absent, but a number or a
    // boolean is refused.
    const std::pair<const char*, json> calls[] = {
        {"add_contact", {{"publicKey", "lee"}}},
        {"add_contact", {{"publicKey", 7}, {"nickname", "Lee"}}},
        {"update_contact", {{"publicKey", "lee"}, {"isFavorite", true}}},
        {"update_contact",
         {{"publicKey", "lee"}, {"alias", 3}, {"isFavorite", true}, {"isBlocked", false}}},
        {"set_contact_folder", {{"publicKey", "lee"}, {"folder", false}}},
    };
    // The contact exists beforehand, so a call that wrote anything before checking its arguments
    // would show in the fields compared at the end.
    result("add_contact", {{"publicKey", "lee"}, {"nickname", "Lee"}});
    for (const auto& [command, args] : calls) {
        // Only the start of the message is compared, as the rest differs with the command and the
        // argument.
        EXPECT_TRUE(failure(command, args).starts_with("invalid args `")) << command << args;
    }
    const json lee = contacts().at(0);
    EXPECT_EQ(lee["nickname"], "Lee");
    EXPECT_EQ(lee["local_alias"], nullptr);
    EXPECT_EQ(lee["local_folder"], nullptr);
}

}  // namespace
}  // namespace lumora
