/*
 * Hands envelopes, stickers and contact requests straight to the peer message handler and checks
 * what comes out: rows in storage, events and alerts in the test shell, and tray updates. The
 * fixture prepares the user, Bob as an online contact and his direct chat, so a case only has to
 * seal an envelope and receive it. Storage and the shell's records build up through a test, which
 * makes the order of deliveries part of what is checked. A refused delivery shows as a count that
 * stays the same, or, when the disk is full, as an exception.
 */
#include "messaging/peer_message_handler.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "net/endpoint_policy.hpp"
#include "peer_message_fixture.hpp"
#include "server/server_client.hpp"
#include "support/full_disk.hpp"

namespace lumora {
namespace {

using nlohmann::json;
using testing::bob;
using testing::Bytes;
using testing::carol;
using testing::CommandTestShell;
using testing::key_of;
using testing::PeerMessageTest;
using testing::SecretKey;

class PeerMessages : public PeerMessageTest {
  protected:
    // Copies the matching events in the order the shell recorded them, so back() is the newest.
    // The shell's record is not cleared here: a count covers the test from its start, not just the
    // last delivery.
    std::vector<CommandTestShell::Event> events_named(const std::string& name) {
        std::vector<CommandTestShell::Event> found;
        for (const auto& event : shell_->events())
            if (event.name == name)
                found.push_back(event);
        return found;
    }
};

TEST_F(PeerMessages, OpenedTextsAndFilesAreStoredAnnouncedAndCounted) {
    struct Case {
        Bytes plaintext;
        std::string content_type;
        std::string display;
    };
    const std::string picture = R"({"data":"AA==","file_name":"a.png","mime_type":"image/png"})";
    const std::string no_data = R"({"file_name":"a.png"})";
    // The opened bytes alone decide the kind. JSON with a "data" field is a file, even when the
    // data is empty, and its MIME type makes it an image or audio; a file name that is not a
    // string falls back to the general label. JSON without "data" stays ordinary text and is shown
    // as written. The last case is not valid UTF-8, so a placeholder is shown instead.
    const std::vector<Case> cases{
        {testing::bytes_of("привет"), "text", "привет"},
        {testing::bytes_of(picture), "image", "[a.png]"},
        {testing::bytes_of(R"({"data":"","file_name":"v.ogg","mime_type":"audio/ogg"})"), "audio",
         "[v.ogg]"},
        {testing::bytes_of(R"({"data":"","file_name":7})"), "file", "[файл]"},
        {testing::bytes_of(no_data), "text", no_data},
        {Bytes{0xff, 0xfe}, "text", "[сообщение]"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        receive(sealed(cases[i].plaintext));
        // Each round looks only at the last row and the last event, so the rows must list in
        // arrival order for the check to meet the message just received.
        const StoredMessage stored = messages().back();
        EXPECT_EQ(stored.content_type, cases[i].content_type) << i;
        EXPECT_EQ(stored.status, "delivered");
        EXPECT_EQ(stored.sender_key, key_of(bob));
        EXPECT_EQ(storage()->list_chats().at(0).last_message, cases[i].display) << i;
        const auto announced = events_named("new-message").back().payload;
        EXPECT_EQ(announced["preview"], cases[i].display) << i;
        EXPECT_EQ(announced["sender_name"], "bob");
        EXPECT_EQ(announced["msg_id"], stored.id);
    }
    // A file keeps its record in the plain text column.
    EXPECT_EQ(messages()[1].plaintext, picture);
    // Nothing reads the chat during the loop, so the six deliveries leave an unread count of 6,
    // and the tray is updated once for each.
    EXPECT_EQ(storage()->list_chats().at(0).unread_count, static_cast<std::int64_t>(cases.size()));
    EXPECT_EQ(shell_->tray_updates().size(), cases.size());
}

TEST_F(PeerMessages, TheServiceIdsAreKeptInTheMessagesOwnCommit) {
    int commits = 0;
    // SQLite calls the hook each time a transaction on this connection is about to commit. The
    // lambda captures nothing because it has to convert to a plain C function pointer; the counter
    // reaches it through the last argument.
    sqlite3_commit_hook(
        storage()->database().handle(),
        [](void* counter) {
            ++*static_cast<int*>(counter);
            // Zero lets the commit go ahead; any other value would turn it into a rollback.
            return 0;
        },
        &commits);
    handle_peer_message(
        app(), IncomingEnvelope{.envelope = sealed(testing::bytes_of("привет")),
                                .service_ids = ServiceIds{.chat_id = "c1", .message_id = "m1"}});
    // The hook holds a pointer to a local variable, so it has to be removed before the test body
    // ends and the counter goes out of scope.
    sqlite3_commit_hook(storage()->database().handle(), nullptr, nullptr);

    // A reply or pin naming the message by its service id finds it as soon as
    // the message can be read at all.
    EXPECT_EQ(commits, 1);
    const StoredMessage stored = messages().back();
    EXPECT_EQ(storage()->chat_service_id(chat_), "c1");
    EXPECT_EQ(storage()->message_service_id(stored.id, "message"), "m1");
    EXPECT_EQ(storage()->message_with_service_id(chat_, "message", "m1"), stored.id);
}

TEST_F(PeerMessages, UnprovenOwnAndRepeatedEnvelopesAreDroppedButUnreadableOnesKept) {
    // Sealed by Bob for Carol: genuine, but not for us.
    receive(sealed(testing::bytes_of("not yours"), bob, key_of(carol)));
    // Bob's signature holds, so the envelope is kept, but our key cannot open it and the row shows
    // the placeholder.
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].plaintext, "[сообщение]");

    // Carol's envelope relabelled as Bob's: its signature does not match.
    EncryptedMessage forged = sealed(testing::bytes_of("I am bob"), carol);
    forged.sender_pk = key_of(bob);
    receive(forged);
    EncryptedMessage bad_base64 = sealed(testing::bytes_of("x"));
    // This is not base64 at all. The handler has to drop it quietly: an exception from receive
    // would fail the test.
    bad_base64.signature = "!!";
    receive(bad_base64);
    // Our own envelope echoed back.
    receive(encrypt_message(testing::secret_key_from_seed(testing::seed_one), key_of(bob),
                            testing::bytes_of("mine")));
    EXPECT_EQ(messages().size(), 1u);

    // One envelope is sealed and then delivered twice, which is what makes the second delivery a
    // repeat rather than a new message with the same text.
    const EncryptedMessage once = sealed(testing::bytes_of("once"));
    receive(once);
    receive(once);
    EXPECT_EQ(messages().size(), 2u);
    // One event is for the envelope meant for Carol and one for the first "once". The dropped
    // envelopes announced nothing.
    EXPECT_EQ(events_named("new-message").size(), 2u);
}

TEST_F(PeerMessages, ARedeliveryIsRecognisedByItsSealWhateverItsTextOrTime) {
    const EncryptedMessage original = sealed(testing::bytes_of("once only"));
    // Cuts the text after its last character that is not '='. For "AA==" that character is at
    // index 1, so erasing from 2 leaves "AA". Text without padding is erased from its end and
    // stays the same.
    auto without_padding = [](std::string text) {
        text.erase(text.find_last_not_of('=') + 1);
        return text;
    };
    EncryptedMessage unpadded = original;
    unpadded.nonce = without_padding(unpadded.nonce);
    unpadded.ciphertext = without_padding(unpadded.ciphertext);
    unpadded.signature = without_padding(unpadded.signature);
    // Makes sure that at least one field really lost padding. Otherwise the unpadded copy would be
    // the original again and would prove nothing about differing text.
    ASSERT_NE(envelope_to_json_text(unpadded), envelope_to_json_text(original));
    EncryptedMessage retimed = original;
    retimed.timestamp -= 86'400;
    EncryptedMessage both = unpadded;
    both.timestamp += 3'600;

    // The original goes first so that it is the one stored; the three altered copies and the
    // original once more must then add nothing.
    for (const EncryptedMessage& copy : {original, unpadded, retimed, both, original})
        receive(copy);
    ASSERT_EQ(messages().size(), 1u);
    // The first arrival's time stands: a copy dated a day earlier or an hour later does not
    // overwrite it.
    EXPECT_EQ(messages()[0].timestamp, original.timestamp);
    EXPECT_EQ(events_named("new-message").size(), 1u);
    EXPECT_EQ(storage()->list_chats().at(0).unread_count, 1);
}

TEST_F(PeerMessages, RowsStoredBeforeSealsAreRecognisedByTheirContent) {
    const EncryptedMessage envelope = sealed(testing::bytes_of("from an older version"));
    StoredMessage earlier;
    earlier.chat_id = chat_;
    earlier.sender_key = key_of(bob);
    // The row is written directly to storage with the envelope's JSON as its content, bypassing
    // the handler. Serialising the same envelope again gives the same text, and that is what the
    // delivery below is recognised by.
    earlier.content = envelope_to_json_text(envelope);
    earlier.content_type = "text";
    earlier.timestamp = envelope.timestamp;
    earlier.status = "delivered";
    storage()->insert_message(earlier, "x", "from an older version");
    receive(envelope);
    EXPECT_EQ(messages().size(), 1u);
    EXPECT_TRUE(events_named("new-message").empty());
}

TEST_F(PeerMessages, WithoutAnIdentityGenuineEnvelopesAreKeptUnopened) {
    *app()->app_state().identity.lock() = std::nullopt;
    // Checking a signature takes only the sender's public key, so a forgery can be dropped even
    // with no identity loaded. Opening an envelope takes our own secret key, which is why the
    // genuine one below is kept with a placeholder.
    EncryptedMessage forged = sealed(testing::bytes_of("I am bob"), carol);
    forged.sender_pk = key_of(bob);
    receive(forged);
    EXPECT_TRUE(messages().empty());

    receive(sealed(testing::bytes_of("hi")));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].plaintext, "[сообщение]");
    ASSERT_EQ(events_named("new-message").size(), 1u);
    EXPECT_EQ(events_named("new-message")[0].payload["preview"], "[сообщение]");
}

TEST_F(PeerMessages, PreviewsStopAtAHundredCharacters) {
    // Exactly 100 characters pass whole, without dots. The second text has 101 letters of two
    // bytes each in UTF-8, 202 bytes in all; cutting after 100 characters keeps 200 bytes. A limit
    // counted in bytes would stop after 50 letters.
    const std::string hundred(100, 'x');
    std::string long_cyrillic;
    for (int i = 0; i < 101; ++i)
        long_cyrillic += "ж";
    receive(sealed(testing::bytes_of(hundred)));
    receive(sealed(testing::bytes_of(long_cyrillic)));
    const auto announced = events_named("new-message");
    EXPECT_EQ(announced[0].payload["preview"], hundred);
    EXPECT_EQ(announced[1].payload["preview"], long_cyrillic.substr(0, 200) + "...");
}

TEST_F(PeerMessages, BlockedSendersAreStoredSilently) {
    storage()->update_contact_local(key_of(bob), std::nullopt, std::nullopt, false, true);
    storage()->set_setting("status", "away");
    receive(sealed(testing::bytes_of("hi")));
    // The message is kept, but nothing shows it: no unread count, no event and no tray update.
    EXPECT_EQ(messages().size(), 1u);
    EXPECT_EQ(storage()->list_chats().at(0).unread_count, 0);
    EXPECT_TRUE(events_named("new-message").empty());
    EXPECT_TRUE(shell_->tray_updates().empty());
}

TEST_F(PeerMessages, ABlockedSenderChangesNothingTheUserSees) {
    // Carol's chat is the newest; Bob is blocked, and so is Dave, with no chat.
    Contact carol_contact;
    carol_contact.public_key = key_of(carol);
    carol_contact.nickname = "carol";
    storage()->upsert_contact(carol_contact);
    receive(sealed(testing::bytes_of("from carol"), carol));
    const SecretKey dave = testing::secret_key_from_seed(std::string(64, 'd'));
    Contact dave_contact;
    dave_contact.public_key = key_of(dave);
    dave_contact.nickname = "dave";
    storage()->upsert_contact(dave_contact);
    for (const std::string& key : {key_of(bob), key_of(dave)})
        storage()->update_contact_local(key, std::nullopt, std::nullopt, false, true);
    // The whole list is compared as the page receives it, so a changed order, last message or
    // unread count would show, as would a new entry for Dave.
    const json chats_before = result("get_chats");

    EncryptedMessage later = sealed(testing::bytes_of("from bob"));
    later.timestamp += 3'600;  // newer than everything in the list
    receive(later);
    receive(sealed(testing::bytes_of("from dave"), dave));
    EXPECT_EQ(result("get_chats"), chats_before);
    // messages() reads only Bob's chat, so neither Carol's nor Dave's message is counted here. The
    // single event below is Carol's, from before the snapshot.
    EXPECT_EQ(messages().size(), 1u) << "still kept in Bob's chat";
    EXPECT_EQ(events_named("new-message").size(), 1u);
}

// Where the service's sticker store keeps its pictures.
std::string store_file(const std::string& name) {
    // The name is appended as it is, with no escaping, so cases can build addresses with extra
    // path steps, queries or spaces.
    return ServerClientOptions::build_defaults().rest_base + "/api/v1/store/files/" + name;
}

TEST_F(PeerMessages, TwoEqualStickersAreTwoStickers) {
    // A sticker carries only a sender, an id and an address, with no seal to tell a redelivery
    // from a second sending. Equal ones are therefore both kept, unlike equal envelopes.
    const IncomingSticker sticker{
        .sender_pk = key_of(bob), .sticker_id = "cat", .sticker_url = store_file("cat.png")};
    handle_peer_message(app(), sticker);
    handle_peer_message(app(), sticker);
    EXPECT_EQ(messages().size(), 2u);
    EXPECT_EQ(events_named("new-message").size(), 2u);
}

// A sticker arrives in the clear and is shown in the sender's name: only a
// picture of the service's own store is one, and it is kept as unsealed.
TEST_F(PeerMessages, StickersArePicturesOfTheStoreFromAnotherSender) {
    const std::string base = ServerClientOptions::build_defaults().rest_base;
    const ServiceUrl origin = parse_service_url(base);
    // Differs from the service's origin in the port alone, for example 8081 instead of 8080, to
    // show that the port is compared and not just the host.
    const std::string other_port =
        origin.scheme + "://" + origin.host + ":" + std::to_string(std::stoi(origin.port) + 1);
    // The refused addresses each break a different part of the accepted form: host, port,
    // directory, file name, query, fragment, escapes, user part, scheme or length. The two
    // accepted ones show that dots, dashes and underscores inside a name are fine.
    const std::vector<std::pair<std::string, bool>> cases{
        {store_file("a.png"), true},
        {store_file("pack-2_cat.v1.webp"), true},
        {"https://мой новый номер, пиши сюда", false},
        {"https://s/a.png", false},
        {other_port + "/api/v1/store/files/a.png", false},
        {base + "/api/v1/store/a.png", false},
        {store_file("sub/a.png"), false},
        {store_file("../../chats/a.png"), false},
        {store_file(".hidden"), false},
        {store_file(""), false},
        {store_file("a.png?text=пиши"), false},
        {store_file("a.png#x"), false},
        {store_file("a%20b.png"), false},
        {store_file("a b.png"), false},
        {origin.scheme + "://user@" + origin.host + ":" + origin.port + "/api/v1/store/files/a.png",
         false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {store_file(std::string(3000, 'a')), false},
    };
    for (const auto& [url, kept] : cases) {
        // Counted anew each round, because accepted stickers stay in the chat and raise the total
        // for later cases.
        const std::size_t before = messages().size();
        handle_peer_message(
            app(), IncomingSticker{.sender_pk = key_of(bob), .sticker_id = "", .sticker_url = url});
        EXPECT_EQ(messages().size(), before + (kept ? 1 : 0)) << url;
    }
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[0].plaintext, "");
    EXPECT_FALSE(messages()[0].sealed);
    EXPECT_EQ(storage()->list_chats().at(0).last_message, "[Стикер]");
    const auto announced = events_named("new-message");
    ASSERT_EQ(announced.size(), 2u);
    // A sticker's event leaves the key out altogether, whereas the event for an opened text
    // carries the contact's name.
    EXPECT_FALSE(announced[0].payload.contains("sender_name"));
    // The address is a valid one, so only the sender, our own key, can be the reason this sticker
    // is dropped.
    handle_peer_message(
        app(), IncomingSticker{
                   .sender_pk = own_key(), .sticker_id = "", .sticker_url = store_file("c.png")});
    EXPECT_EQ(messages().size(), 2u);
}

TEST_F(PeerMessages, OnlySealedMessagesAreKeptAsSealed) {
    receive(sealed(testing::bytes_of("привет")));
    handle_peer_message(app(), IncomingSticker{.sender_pk = key_of(bob),
                                               .sticker_id = "",
                                               .sticker_url = store_file("cat.png")});
    // The envelope carries its sender's time, the sticker the arrival's: the chat
    // lists them by time, so each is found by its kind.
    const auto kept = messages();
    ASSERT_EQ(kept.size(), 2u);
    // Two rows of the same kind would let the loop below pass after checking only one side of the
    // rule.
    EXPECT_NE(kept[0].content_type, kept[1].content_type);
    for (const StoredMessage& message : kept)
        EXPECT_EQ(message.sealed, message.content_type == "text") << message.content_type;
    // The page reads the mark from the record.
    const auto listed = result("get_messages", {{"chatId", chat_}, {"limit", 10}});
    ASSERT_EQ(listed.size(), 2u);
    for (const auto& record : listed)
        EXPECT_EQ(record["sealed"], record["content_type"] == "text") << record.dump();
}

// With the disk full a message is not taken as delivered: the frame is refused so
// that the service hands it over again, and the user is told once per spell.
TEST_F(PeerMessages, AMessageThatCannotBeStoredIsRefusedAndTheUserToldOnce) {
    const std::string long_text(10'000, 'x');  // more than a page of the database
    testing::fill_disk(*storage());
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Both attempts must end in FrameNotKept with the database's reason in its text. Any other
        // exception escapes the handler below and fails the test.
        try {
            receive(sealed(testing::bytes_of(long_text)));
            ADD_FAILURE() << "taken as delivered";
        } catch (const FrameNotKept& refusal) {
            EXPECT_NE(std::string(refusal.what()).find("full"), std::string::npos)
                << refusal.what();
        }
    }
    // A refusal leaves no trace in the chat: neither a row nor an announcement of a message that
    // could not be read.
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(events_named("new-message").empty());
    ASSERT_EQ(shell_->alerts().size(), 1u);
    EXPECT_NE(shell_->alerts()[0].find("На диске не осталось места"), std::string::npos)
        << shell_->alerts()[0];

    testing::free_disk(*storage());
    receive(sealed(testing::bytes_of(long_text)));  // the service's next hand-over
    EXPECT_EQ(messages().size(), 1u);
    EXPECT_EQ(events_named("new-message").size(), 1u);

    // A later spell is told again.
    testing::fill_disk(*storage());
    // The disk was freed and a message stored in between, so this failure begins a new spell and
    // brings the second alert.
    EXPECT_THROW(receive(sealed(testing::bytes_of(long_text + "!"))), FrameNotKept);
    EXPECT_EQ(shell_->alerts().size(), 2u);
}

TEST_F(PeerMessages, RepeatedContactRequestsKeepOnePendingRow) {
    const IncomingContactRequest request{.sender_pk = "dave-key", .nickname = "Dave"};
    handle_peer_message(app(), request);
    handle_peer_message(app(), request);
    handle_peer_message(app(), IncomingContactRequest{.sender_pk = "", .nickname = "nobody"});
    const auto requests = storage()->list_incoming_requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].public_key, "dave-key");
    EXPECT_EQ(requests[0].nickname, "Dave");
    // The repeated request is announced again although it adds no row. The request with an empty
    // key adds neither a row nor an event.
    EXPECT_EQ(events_named("contact-request").size(), 2u);
}

}  // namespace
}  // namespace lumora
