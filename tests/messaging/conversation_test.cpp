#include <gtest/gtest.h>

#include <string>

#include "client_instance.hpp"
#include "messaging/encrypted_message.hpp"
#include "messaging/outbox_worker.hpp"
#include "support/eventually.hpp"
#include "support/service_login.hpp"

namespace lumora {
namespace {

using nlohmann::json;
using testing::ClientInstance;
using testing::count_from;
using testing::eventually;

TEST(Conversation, TwoUsersBecomeContactsAndWriteBothWaysOnlineAndOffline) {
    devserver::DevServer service(testing::quiet_service_options());
    ClientInstance alice(service, "alice");
    ClientInstance bob(service, "bob");
    ASSERT_TRUE(eventually([&] { return alice.connected() && bob.connected(); }));

    // Alice asks, Bob accepts, and Alice learns of it from the service.
    alice.result("send_contact_request", {{"recipientPk", bob.key()}});
    ASSERT_TRUE(eventually([&] { return !bob.storage()->list_incoming_requests().empty(); }));
    EXPECT_EQ(bob.storage()->list_incoming_requests().at(0).public_key, alice.key());
    ASSERT_TRUE(eventually([&] { return bob.events("contact-request").size() == 1; }));
    bob.result("accept_contact_request", {{"publicKey", alice.key()}, {"nickname", "Alice"}});
    ASSERT_TRUE(eventually([&] { return alice.storage()->is_known_unblocked_contact(bob.key()); }));

    // A text and a picture from Alice reach Bob opened.
    const std::string text = "Hello Bob, привет";
    const std::string picture_data = "iVBORw0KGgoAAAANSUhEUg==";
    const std::int64_t sent_text =
        alice.result("send_message", {{"recipientPk", bob.key()}, {"text", text}})
            .get<std::int64_t>();
    // Two sends are two deliveries with no order between them: the picture goes
    // once the text has arrived, so Bob's chat holds them in this order.
    ASSERT_TRUE(
        eventually([&] { return count_from(bob.chat_with(alice.key()), alice.key()) == 1; }));
    alice.result("send_file", {{"recipientPk", bob.key()},
                               {"fileName", "cat.png"},
                               {"mimeType", "image/png"},
                               {"dataBase64", picture_data}});
    ASSERT_TRUE(
        eventually([&] { return count_from(bob.chat_with(alice.key()), alice.key()) == 2; }));
    const auto received = bob.chat_with(alice.key());
    EXPECT_EQ(received[0].content_type, "text");
    EXPECT_EQ(received[0].plaintext, text);
    EXPECT_EQ(received[1].content_type, "image");
    EXPECT_EQ(json::parse(received[1].plaintext.value()),
              (json{{"data", picture_data}, {"file_name", "cat.png"}, {"mime_type", "image/png"}}));
    // Announced once stored; the page decides on the desktop notification.
    ASSERT_TRUE(eventually([&] { return bob.events("new-message").size() == 2; }));
    const auto announced = bob.events("new-message");
    ASSERT_EQ(announced.size(), 2u);
    EXPECT_EQ(announced[0]["preview"], text);
    EXPECT_EQ(announced[0]["sender_name"], "Alice");
    EXPECT_EQ(announced[0]["sender_pk"], alice.key());
    EXPECT_EQ(announced[1]["preview"], "[cat.png]");
    ASSERT_TRUE(eventually(
        [&] { return alice.storage()->get_message(sent_text).value().status == "sent"; }));

    // Alice drops off; Bob's reply waits at the service until she is back.
    service.close_websockets(alice.key());
    ASSERT_TRUE(eventually([&] { return !alice.events("server-disconnected").empty(); }));
    ASSERT_TRUE(alice.clock().wait_for_pending(1));
    const std::string reply = "Hi Alice, это Боб";
    bob.result("send_message", {{"recipientPk", alice.key()}, {"text", reply}});
    ASSERT_TRUE(eventually([&] { return bob.storage()->list_outbox("sent", 10).size() == 1; }));
    // Meanwhile Alice writes too: her message waits in her outbox.
    const std::int64_t queued =
        alice.result("send_message", {{"recipientPk", bob.key()}, {"text", "Are you there?"}})
            .get<std::int64_t>();
    EXPECT_EQ(alice.storage()->get_message(queued).value().status, "queued");
    EXPECT_EQ(count_from(alice.chat_with(bob.key()), bob.key()), 0u);

    // Back after the chain's wait: the service hands her the reply, and her
    // worker delivers what she wrote meanwhile.
    alice.clock().advance(std::chrono::seconds(10));
    ASSERT_TRUE(eventually([&] { return alice.connected(); }));
    ASSERT_TRUE(eventually([&] { return count_from(alice.chat_with(bob.key()), bob.key()) == 1; }));
    const auto answers = alice.chat_with(bob.key());
    EXPECT_EQ(std::find_if(answers.begin(), answers.end(),
                           [&](const StoredMessage& m) { return m.sender_key == bob.key(); })
                  ->plaintext,
              reply);
    run_outbox_pass(alice.app_handle());
    ASSERT_TRUE(
        eventually([&] { return count_from(bob.chat_with(alice.key()), alice.key()) == 3; }));
    EXPECT_EQ(bob.chat_with(alice.key()).back().plaintext, "Are you there?");
    EXPECT_TRUE(
        eventually([&] { return alice.storage()->get_message(queued).value().status == "sent"; }));

    // The service saw envelopes only.
    std::size_t posts = 0;
    for (const auto& entry : service.journal()) {
        for (const std::string& secret : {text, reply, picture_data, std::string("Are you there?")})
            EXPECT_EQ(entry.body.find(secret), std::string::npos) << entry.target;
        if (entry.method == "POST" && entry.target.ends_with("/messages")) {
            ++posts;
            const json body = json::parse(entry.body);
            EXPECT_NO_THROW(envelope_from_json_text(body.at("content").get<std::string>()));
        }
    }
    EXPECT_EQ(posts, 4u);
}

}  // namespace
}  // namespace lumora
