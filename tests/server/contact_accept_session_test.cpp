// "contact_accept" end to end: one user asks, the other accepts over the devserver.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/session_fixture.hpp"

namespace lumora {
namespace {

using nlohmann::json;

// Returns a copy of the first contact whose key matches, or nullopt when no entry has it, so a
// test can check a contact's absence as well as its fields.
std::optional<Contact> contact_of(testing::SessionUser& user, const std::string& public_key) {
    for (auto& contact : user.app().app->app_state().storage.lock()->list_contacts()) {
        if (contact.public_key == public_key)
            return contact;
    }
    return std::nullopt;
}

class ContactAcceptSessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A failed ASSERT here leaves SetUp at once, and gtest then skips the test body, so no
        // test runs with one side only half connected.
        for (auto* user : {&ann_, &bob_}) {
            ASSERT_TRUE(user->app().call("server_connect").resolved);
            ASSERT_TRUE(user->wait_for_event("server-connected"));
        }
        // Both nicknames have reached the service, which names the accepting side by it.
        ASSERT_TRUE(testing::eventually([&] {
            // Only PATCH entries count, one for each of the two users. The comparison is exact, so
            // a third PATCH to this path would make the wait fail rather than pass.
            const auto updates = testing::requests_to(server_, "/api/v1/users/me");
            return std::count_if(updates.begin(), updates.end(),
                                 [](const auto& entry) { return entry.method == "PATCH"; }) == 2;
        }));
    }

    // The server is declared before the users because both take a reference to it. Members are
    // destroyed in reverse order, so it also outlives them.
    devserver::DevServer server_{testing::dev_server_options()};
    testing::SessionUser ann_{server_, {.nickname = "ann"}};
    testing::SessionUser bob_{server_, {.nickname = "bob"}};
};

TEST_F(ContactAcceptSessionTest, AnAcceptedRequestMakesTheContactOnTheAskingSide) {
    const auto asked =
        ann_.app().call("send_contact_request", {{"recipientPk", bob_.public_key()}});
    ASSERT_TRUE(asked.resolved) << asked.value;
    // Bob names the asking side by its key, so this call needs Ann's request to be filed first.
    const auto accepted = bob_.app().call("server_accept_contact", {{"fromPk", ann_.public_key()}});
    ASSERT_TRUE(accepted.resolved) << accepted.value;

    // The acceptance reaches Ann's app on its own time, after Bob's command has resolved. Her
    // events and storage are therefore read only once this event is there.
    ASSERT_TRUE(ann_.wait_for_event("contact-accepted"));
    // The service also tells each side the other's presence on an acceptance.
    const auto events = ann_.events();
    // The event is looked up by name and not by position, since presence events may stand before
    // or after it.
    const auto event = std::find_if(events.begin(), events.end(),
                                    [](const auto& e) { return e.name == "contact-accepted"; });
    ASSERT_NE(event, events.end());
    EXPECT_EQ(event->payload, (json{{"pk", bob_.public_key()}, {"nickname", "bob"}}));
    const auto contact = contact_of(ann_, bob_.public_key());
    ASSERT_TRUE(contact);
    EXPECT_EQ(contact->nickname, "bob");
    EXPECT_FALSE(contact->is_blocked);
    // The handle stays locked until the test ends. contact_of locks the same storage itself, which
    // is why it is called before this line.
    auto storage = ann_.app().app->app_state().storage.lock();
    EXPECT_FALSE(storage->has_pending_outgoing_request(bob_.public_key()));
    EXPECT_TRUE(storage->is_known_unblocked_contact(bob_.public_key()));
}

TEST_F(ContactAcceptSessionTest, AnAcceptanceNobodyAskedForStoresNothing) {
    const auto asked =
        ann_.app().call("send_contact_request", {{"recipientPk", bob_.public_key()}});
    ASSERT_TRUE(asked.resolved) << asked.value;
    // A key Ann never asked claims to have accepted.
    const std::string stranger = Identity::generate().public_key_base58();
    // The frame goes straight to Ann's socket without any accept command, so the service's own
    // bookkeeping has no part in it.
    server_.push_text(ann_.public_key(),
                      json{{"type", "contact_accept"},
                           {"payload", {{"from_pk", stranger}, {"nickname", "mallory"}}}}
                          .dump());

    ASSERT_TRUE(ann_.wait_for_event("contact-accepted"));
    // The page is still told of the acceptance, with the key and nickname as they came; only the
    // storage stays untouched. Reading back() relies on no later event having arrived.
    EXPECT_EQ(ann_.events().back().payload, (json{{"pk", stranger}, {"nickname", "mallory"}}));
    EXPECT_FALSE(contact_of(ann_, stranger));
    EXPECT_FALSE(contact_of(ann_, bob_.public_key()));
    // The request to Bob must stay pending: an acceptance from one key may not use up a request
    // made to another.
    EXPECT_TRUE(ann_.app().app->app_state().storage.lock()->has_pending_outgoing_request(
        bob_.public_key()));
}

}  // namespace
}  // namespace lumora
