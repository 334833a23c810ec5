/*
 * Follows messages, files and stickers from the send commands through storage and the outbox to a
 * scripted HTTP service. A text or file is sealed and stored with an outbox row; online, its first
 * delivery starts by itself, while later tries need a call to run_outbox_pass once the row is due.
 * Retry times run on the hand-moved sleeper_ clock, but HTTP time-outs and deliveries run in real
 * time, so tests wait with eventually. Answers are scripted before the send, because delivery may
 * take them at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <optional>

#include "messaging/message_cipher.hpp"
#include "messaging/outbox_delivery.hpp"
#include "messaging/outbox_worker.hpp"
#include "server/server_client.hpp"
#include "support/command_fixture.hpp"
#include "support/eventually.hpp"
#include "support/scripted_http_server.hpp"

namespace lumora {
namespace {

using nlohmann::json;
using testing::eventually;
using testing::MessagingCommandTest;
using testing::ScriptedHttpServer;

// Compared word for word; strangers and blocked contacts get the same text.
const std::string unauthorised =
    "Контакт не авторизован. Сначала отправьте запрос и дождитесь принятия.";

// Derived from a fixed seed, so a test can also derive the matching secret key and open what was
// sealed for this peer.
std::string peer_key() {
    return testing::identity_from_seed(testing::seed_two).public_key_base58();
}

class SendCommands : public MessagingCommandTest {
  protected:
    // Stores the peer as a contact, without which texts and files to it are refused. The app stays
    // offline until a test calls go_online.
    void SetUp() override {
        start_with_identity();
        Contact contact;
        contact.public_key = peer_key();
        contact.nickname = "bob";
        contact.status = "offline";
        storage()->upsert_contact(contact);
    }

    // A logged-in client on the scripted service, its WebSocket up.
    void go_online(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        ServerClientOptions options;
        options.rest_base = service_.base();
        // The socket is not used by these tests: its state is set by hand below.
        options.websocket_url = "ws://127.0.0.1:1/ws";
        // Tests with a stalled answer pass 300 ms, so that the post gives up quickly.
        options.timeout = timeout;
        auto client = std::make_shared<ServerClient>(options);
        client->set_session("token-1", own_key());
        client->set_ws_connected(true);
        *app()->app_state().server_client.lock() = client;
    }

    std::int64_t send_text(const std::string& text) {
        return result("send_message", {{"recipientPk", peer_key()}, {"text", text}})
            .get<std::int64_t>();
    }
    // Throws for an unknown id, which fails the test at once instead of comparing an empty
    // message.
    StoredMessage message(std::int64_t id) { return storage()->get_message(id).value(); }
    std::vector<OutboxItem> rows(const std::string& status) {
        return storage()->list_outbox(status, 100);
    }
    // Looks through the whole event log for an exact payload, at any position. A false answer
    // holds only for the moment of the call, so a check for absence must come after whatever could
    // raise the event.
    bool has_event(const std::string& name, const json& payload) {
        for (const auto& event : shell_->events())
            if (event.name == name && event.payload == payload)
                return true;
        return false;
    }

    ScriptedHttpServer service_;
};

TEST_F(SendCommands, OnlineSendIsDeliveredOnceAndSentAfterTheServiceAccepts) {
    go_online();
    // Answers are used in order: the first gives the direct chat's id, the second accepts the
    // post.
    service_.answer_next("200 OK", R"({"id":"chat-7"})");
    service_.answer_next("201 Created", "{}");
    const std::int64_t id = send_text("привет");
    const std::int64_t chat = storage()->get_or_create_direct_chat(peer_key());
    // Waits for the event and not just the status, since the checks below read the event log, the
    // message and the row together.
    ASSERT_TRUE(eventually([&] {
        return has_event("outbox-updated", {{"msg_id", id}, {"status", "sent"}, {"chat_id", chat}});
    }));
    EXPECT_TRUE(has_event("message-sent", {{"chat_id", chat}, {"msg_id", id}}));
    EXPECT_EQ(message(id).status, "sent");
    EXPECT_EQ(message(id).plaintext, "привет");
    ASSERT_EQ(rows("sent").size(), 1u);
    EXPECT_TRUE(rows("queued").empty());

    const auto requests = service_.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/api/v1/chats/direct");
    EXPECT_EQ(json::parse(requests[0].body), (json{{"peer_pk", peer_key()}}));
    EXPECT_EQ(requests[1].target, "/api/v1/chats/chat-7/messages");
    EXPECT_EQ(requests[1].headers.at("authorization"), "Bearer token-1");
    const json posted = json::parse(requests[1].body);
    EXPECT_EQ(posted["type"], "text");
    // Only the envelope travels; Bob can open it.
    EXPECT_EQ(posted["content"], message(id).content);
    // The plaintext must not appear anywhere in what is posted.
    EXPECT_EQ(posted["content"].get<std::string>().find("привет"), std::string::npos);
    const auto bob = testing::secret_key_from_seed(testing::seed_two);
    const auto opened =
        decrypt_message(bob, envelope_from_json_text(posted["content"].get<std::string>()));
    EXPECT_EQ(std::string(opened.begin(), opened.end()), "привет");

    // The chat id is cached: the next message takes one request.
    service_.answer_next("201 Created", "{}");
    const std::int64_t second = send_text("ещё");
    ASSERT_TRUE(eventually([&] { return message(second).status == "sent"; }));
    // Two requests for the first message and one for the second.
    EXPECT_EQ(service_.requests().size(), 3u);
}

TEST_F(SendCommands, OfflineSendWaitsQueuedAndTheWorkerPutsItOffOnTheSchedule) {
    const std::int64_t id = send_text("later");
    EXPECT_EQ(message(id).status, "queued");
    ASSERT_EQ(rows("queued").size(), 1u);

    // With no client set, the pass counts as a try: attempts go from 0 to 1 and the row is due 2
    // seconds later, without a request.
    run_outbox_pass(app());
    const OutboxItem row = rows("queued").at(0);
    EXPECT_EQ(row.attempts, 1);
    EXPECT_EQ(row.last_error, "offline");
    EXPECT_EQ(row.next_retry_at, start_time + 2);
    EXPECT_TRUE(service_.requests().empty());

    // Each try comes due on the App's clock, not a second earlier.
    for (const std::int64_t delay : {5, 15, 45, 120, 300, 600, 600}) {
        const OutboxItem before = rows("queued").at(0);
        // Moves to one second before the due time. In the first round the row is due at start + 2
        // and the clock stands at start, so it advances by 1; this pass must leave the row alone,
        // and the next second makes it due.
        sleeper_->advance(std::chrono::seconds(before.next_retry_at - sleeper_->unix_now() - 1));
        run_outbox_pass(app());
        EXPECT_EQ(rows("queued").at(0).attempts, before.attempts) << "early, " << delay;
        sleeper_->advance(std::chrono::seconds(1));
        run_outbox_pass(app());
        const OutboxItem later = rows("queued").at(0);
        EXPECT_EQ(later.attempts, before.attempts + 1);
        // The pass runs exactly at the due time, so the delays add up from there: start + 2, + 7,
        // + 22, + 67, + 187, + 487, + 1087 and + 1687.
        EXPECT_EQ(later.next_retry_at, before.next_retry_at + delay) << before.attempts;
        EXPECT_EQ(later.last_error, "offline");
    }
    EXPECT_TRUE(service_.requests().empty());
    EXPECT_EQ(message(id).status, "queued");

    // Back online, the row still waits for its time.
    go_online();
    // Scripted before the early pass, so a try made too soon would succeed and show up as a sent
    // message.
    service_.answer_next("200 OK", R"({"id":"chat-1"})");
    service_.answer_next("200 OK", "{}");
    run_outbox_pass(app());
    EXPECT_EQ(message(id).status, "queued");
    // The last delay was 600 seconds and the clock has not moved since, so this reaches the due
    // time exactly.
    sleeper_->advance(std::chrono::seconds(600));
    run_outbox_pass(app());
    ASSERT_TRUE(eventually([&] { return message(id).status == "sent"; }));
    EXPECT_EQ(rows("sent").size(), 1u);
    // One request for the chat and one for the post; the early pass made none.
    EXPECT_EQ(service_.requests().size(), 2u);
}

// The argument is the number of tries made before the one that just failed: the first failure asks
// with 0 and waits 2 seconds. From 6 on the delay stays at 600, however large the count.
TEST(OutboxRetrySchedule, GrowsThenStaysAtTenMinutes) {
    const std::vector<std::pair<std::int64_t, std::int64_t>> cases{
        {0, 2}, {1, 5}, {2, 15}, {3, 45}, {4, 120}, {5, 300}, {6, 600}, {40, 600}};
    for (const auto& [attempts, delay] : cases)
        EXPECT_EQ(outbox_retry_delay(attempts), delay) << attempts;
}

// Statuses 503, 429 and 401 put the row back with its first delay, while 403 and 400 fail the
// message on the first try. One client serves all cases, so the queue still holds rows of earlier
// cases when the later ones run.
TEST_F(SendCommands, PassingFailuresQueueTheRowAgainAndRefusalsGiveItUp) {
    struct Case {
        std::string status_line;
        bool retried;
    };
    const std::vector<Case> cases{{"503 Service Unavailable", true},
                                  {"429 Too Many Requests", true},
                                  {"401 Unauthorized", true},
                                  {"403 Forbidden", false},
                                  {"400 Bad Request", false}};
    go_online();
    // With the chat id known, no request asks for it, so the one answer scripted per case goes to
    // the post.
    app()->app_state().server_client.copy()->remember_direct_chat(peer_key(), "chat-1");
    for (const auto& c : cases) {
        service_.answer_next(c.status_line, R"({"error":"no"})");
        const std::int64_t id = send_text(c.status_line);
        const std::int64_t chat = message(id).chat_id;
        if (c.retried) {
            // A queued status alone would not do, since a new row may be queued before its first
            // try; one attempt shows that the refusal has been handled.
            ASSERT_TRUE(eventually([&] {
                for (const auto& row : rows("queued"))
                    if (row.msg_id == id && row.attempts == 1)
                        return true;
                return false;
            })) << c.status_line;
            const auto queued = rows("queued");
            // Earlier cases may have left rows here, so the row is found by its message id and not
            // by position. The wait above has already seen it, so the search finds it.
            const auto row = std::find_if(queued.begin(), queued.end(),
                                          [&](const OutboxItem& r) { return r.msg_id == id; });
            EXPECT_EQ(row->next_retry_at, sleeper_->unix_now() + 2);
            EXPECT_EQ(row->last_error,
                      "Send message error " + c.status_line + ": {\"error\":\"no\"}");
            EXPECT_EQ(message(id).status, "queued");
            // Until then the peer's later texts wait behind it; the next case's is posted.
            sleeper_->advance(std::chrono::seconds(2));
        } else {
            ASSERT_TRUE(eventually([&] {
                return has_event("outbox-updated",
                                 {{"msg_id", id}, {"status", "failed"}, {"chat_id", chat}});
            })) << c.status_line;
            EXPECT_EQ(message(id).status, "failed");
            // A message given up must have no row left that a later pass could pick or that counts
            // as sent.
            for (const std::string status : {"queued", "sending", "sent"})
                for (const auto& row : rows(status))
                    EXPECT_NE(row.msg_id, id) << c.status_line;
        }
    }
}

// The send makes the first try and the three passes at the due times make the others, so three
// refusals and one acceptance add up to four requests.
TEST_F(SendCommands, AFailingDeliveryIsRetriedOnTheScheduleUntilTheServiceAccepts) {
    go_online();
    app()->app_state().server_client.copy()->remember_direct_chat(peer_key(), "chat-1");
    for (int i = 0; i < 3; ++i)
        service_.answer_next("503 Service Unavailable", "busy");
    service_.answer_next("201 Created", "{}");
    const std::int64_t id = send_text("persistent");
    std::size_t tries = 0;
    for (const std::int64_t delay : {2, 5, 15}) {
        ++tries;
        // The attempt count tells this round's failure from the one before, which left the row
        // queued as well.
        ASSERT_TRUE(eventually([&] {
            const auto queued = rows("queued");
            return queued.size() == 1 && queued[0].attempts == static_cast<std::int64_t>(tries);
        })) << tries;
        const OutboxItem row = rows("queued").at(0);
        EXPECT_EQ(row.next_retry_at, sleeper_->unix_now() + delay);
        EXPECT_EQ(row.last_error, "Send message error 503 Service Unavailable: busy");
        EXPECT_EQ(message(id).status, "queued");
        // Stops one second short of the due time, where a pass must not post; the second that
        // follows makes the row due.
        sleeper_->advance(std::chrono::seconds(delay - 1));
        run_outbox_pass(app());
        EXPECT_EQ(service_.requests().size(), tries) << "tried before its time";
        sleeper_->advance(std::chrono::seconds(1));
        run_outbox_pass(app());
    }
    ASSERT_TRUE(eventually([&] { return message(id).status == "sent"; }));
    EXPECT_EQ(service_.requests().size(), 4u);
    EXPECT_TRUE(rows("queued").empty());
    EXPECT_EQ(rows("sent").size(), 1u);
}

// A post whose answer was lost is tried again as the same post: both carry the
// envelope's seal as their client id, so the service can tell the retry.
TEST_F(SendCommands, ARetryAfterALostAnswerCarriesTheSameClientId) {
    go_online(std::chrono::milliseconds(300));
    app()->app_state().server_client.copy()->remember_direct_chat(peer_key(), "chat-1");
    // The service takes the request but leaves it without an answer, so the client times out and
    // cannot know whether the post arrived.
    service_.stall_next();
    service_.answer_next("201 Created", "{}");
    const std::int64_t id = send_text("once");
    // The row comes back to the queue only after the time-out; moving the clock earlier would
    // shift the start of its 2 second delay.
    ASSERT_TRUE(eventually([&] { return rows("queued").size() == 1; }));
    sleeper_->advance(std::chrono::seconds(2));
    run_outbox_pass(app());
    ASSERT_TRUE(eventually([&] { return message(id).status == "sent"; }));
    const auto requests = service_.requests();
    ASSERT_EQ(requests.size(), 2u);
    const json first = json::parse(requests[0].body);
    const json retry = json::parse(requests[1].body);
    // The id comes from the stored envelope itself, so a retry that posts the same envelope
    // arrives at the same id with nothing else to remember.
    EXPECT_EQ(first["client_id"],
              seal_id(verify_envelope_sender(envelope_from_json_text(message(id).content))));
    EXPECT_EQ(retry["client_id"], first["client_id"]);
    EXPECT_EQ(retry["content"], first["content"]);

    service_.answer_next("201 Created", "{}");
    // The same text sent anew is sealed anew, so it gets another id and is not taken for a retry.
    const std::int64_t other = send_text("once");
    ASSERT_TRUE(eventually([&] { return message(other).status == "sent"; }));
    EXPECT_NE(json::parse(service_.requests().at(2).body)["client_id"], first["client_id"]);
}

TEST_F(SendCommands, AMessageDeletedDuringItsDeliveryIsNeverSentLater) {
    go_online(std::chrono::milliseconds(300));
    app()->app_state().server_client.copy()->remember_direct_chat(peer_key(), "chat-1");
    service_.stall_next();
    const std::int64_t id = send_text("oops");
    // The post must be under way before the delete; otherwise the message could go before its
    // delivery had begun and the test would miss the overlap.
    ASSERT_TRUE(eventually([&] { return service_.requests().size() == 1; }));
    result("delete_message_cmd", {{"msgId", id}, {"chatId", 0}});
    // The row went with the message, so no pass can pick it again.
    for (const std::string status : {"queued", "sending", "sent"})
        EXPECT_TRUE(rows(status).empty()) << status;
    // An hour is longer than the longest retry delay of 600 seconds, so a row that had survived
    // would be due now.
    sleeper_->advance(std::chrono::hours(1));
    run_outbox_pass(app());
    // The stalled post gives up after the client's time-out; nothing follows it.
    const auto client = app()->app_state().server_client.copy();
    // The app state and the local copy hold one reference each. A delivery under way holds a
    // further one, so a count of 2 means it has ended and the request count below is final.
    ASSERT_TRUE(eventually([&] { return client.use_count() == 2; }));
    EXPECT_EQ(service_.requests().size(), 1u);
}

// The id becomes a segment of the post's path, where an empty one or a dot segment would lead to
// another address: /api/v1/chats/../messages resolves to /api/v1/messages. Such an answer fails
// the message on the first try, without a retry.
TEST_F(SendCommands, AChatIdThatIsNoPathSegmentFailsTheRowAndIsNotKept) {
    go_online();
    for (const std::string bad_id : {"..", ".", ""}) {
        // Counted anew in each round, since the service keeps the requests of earlier rounds; one
        // more means the chat was asked for and nothing was posted.
        const std::size_t before = service_.requests().size();
        service_.answer_next("200 OK", json{{"id", bad_id}}.dump());
        const std::int64_t id = send_text("to " + bad_id);
        ASSERT_TRUE(eventually([&] { return message(id).status == "failed"; })) << bad_id;
        EXPECT_TRUE(rows("sending").empty()) << bad_id;
        EXPECT_TRUE(rows("queued").empty()) << bad_id;
        // Never posted, and the next message asks for the chat again.
        ASSERT_EQ(service_.requests().size(), before + 1) << bad_id;
        EXPECT_EQ(service_.requests().back().target, "/api/v1/chats/direct");
    }
    // A usable id after the bad ones shows that none of them was kept for this peer.
    service_.answer_next("200 OK", R"({"id":"chat-3"})");
    service_.answer_next("201 Created", "{}");
    const std::int64_t id = send_text("works");
    ASSERT_TRUE(eventually([&] { return message(id).status == "sent"; }));
    EXPECT_EQ(service_.requests().back().target, "/api/v1/chats/chat-3/messages");
}

TEST_F(SendCommands, ACancelDuringTheDeliveryWaitsForItsOutcome) {
    // The post under way times out: the cancel then fails the message.
    go_online(std::chrono::milliseconds(300));
    app()->app_state().server_client.copy()->remember_direct_chat(peer_key(), "chat-1");
    service_.stall_next();
    const std::int64_t id = send_text("cancel me");
    const std::int64_t chat = message(id).chat_id;
    // Cancelling earlier could meet a row that is still waiting, which fails at once; here the
    // post must already be out.
    ASSERT_TRUE(eventually([&] { return service_.requests().size() == 1; }));
    result("cancel_outbox", {{"msgId", id}});
    // The cancel command has returned, but the message keeps its status until the post's outcome
    // is known.
    EXPECT_EQ(message(id).status, "queued") << "the service may still accept it";
    EXPECT_FALSE(
        has_event("outbox-updated", {{"msg_id", id}, {"status", "failed"}, {"chat_id", chat}}));
    // The time-out runs in real time, so this comes about without moving sleeper_; the cancelled
    // row then fails instead of being put off.
    ASSERT_TRUE(eventually([&] {
        return has_event("outbox-updated",
                         {{"msg_id", id}, {"status", "failed"}, {"chat_id", chat}});
    }));
    EXPECT_EQ(message(id).status, "failed");
    for (const std::string status : {"queued", "sending", "sent"})
        EXPECT_TRUE(rows(status).empty()) << status;
    sleeper_->advance(std::chrono::hours(1));
    run_outbox_pass(app());
    EXPECT_EQ(service_.requests().size(), 1u) << "a cancelled row is never tried again";
}

TEST_F(SendCommands, ACancelledPostTheServiceAcceptsAfterwardsIsSent) {
    // Keeps the default time-out of 5 seconds, which leaves room to cancel and then answer the
    // stalled post.
    go_online();
    app()->app_state().server_client.copy()->remember_direct_chat(peer_key(), "chat-1");
    service_.stall_next();
    const std::int64_t id = send_text("too late");
    const std::int64_t chat = message(id).chat_id;
    ASSERT_TRUE(eventually([&] { return service_.requests().size() == 1; }));
    result("cancel_outbox", {{"msgId", id}});
    // Released only after the cancel has returned, so the order is fixed: cancelled first,
    // accepted second. The acceptance wins, because the message has reached the service.
    service_.answer_stalled("201 Created", "{}");
    ASSERT_TRUE(eventually([&] {
        return has_event("outbox-updated", {{"msg_id", id}, {"status", "sent"}, {"chat_id", chat}});
    }));
    EXPECT_EQ(message(id).status, "sent");
    EXPECT_FALSE(
        has_event("outbox-updated", {{"msg_id", id}, {"status", "failed"}, {"chat_id", chat}}));
    EXPECT_EQ(rows("sent").size(), 1u);
}

TEST_F(SendCommands, OnlyAuthorisedContactsCanBeWrittenTo) {
    Contact blocked;
    blocked.public_key = "blocked-key";
    blocked.nickname = "x";
    blocked.status = "offline";
    storage()->upsert_contact(blocked);
    // Until this call the contact is set up like the fixture's authorised peer; this update is
    // what makes sends to it fail.
    storage()->update_contact_local("blocked-key", std::nullopt, std::nullopt, false, true);
    for (const std::string key : {"stranger-key", "blocked-key"}) {
        EXPECT_EQ(failure("send_message", {{"recipientPk", key}, {"text", "hi"}}), unauthorised);
        EXPECT_EQ(failure("send_file", {{"recipientPk", key},
                                        {"fileName", "a.txt"},
                                        {"mimeType", "text/plain"},
                                        {"dataBase64", "aGk="}}),
                  unauthorised);
    }
    // The refusal comes before anything is stored: not even an empty chat is left behind.
    EXPECT_TRUE(storage()->list_chats().empty());
}

// A preview holds at most 80 bytes and ends on a whole character. The Cyrillic letter takes two
// bytes in UTF-8, so 40 of them fill 80 exactly; with one ASCII byte in front, byte 80 would split
// a letter and the cut falls back to 1 + 39 * 2 = 79.
TEST_F(SendCommands, APreviewNeverBreaksACharacter) {
    std::string cyrillic;
    for (int i = 0; i < 200; ++i)
        cyrillic += "ж";
    const std::vector<std::pair<std::string, std::size_t>> cases{
        {cyrillic, 80}, {"a" + cyrillic, 79}, {"", 0}, {"short", 5}};
    for (const auto& [text, bytes] : cases) {
        send_text(text);
        // All texts go to the same peer and so to one chat, whose preview is replaced by each
        // send.
        const Chat chat = storage()->list_chats().at(0);
        EXPECT_EQ(chat.last_message, "Вы: " + text.substr(0, bytes));
    }
}

TEST_F(SendCommands, FilesCarryTheirRecordAndTheirKindByMimeType) {
    // The kind depends on the prefix "image/" in exactly this case: "Image/png" counts as a file,
    // and the bare prefix as an image.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"image/png", "image"}, {"Image/png", "file"}, {"image/", "image"}, {"text/plain", "file"}};
    for (const auto& [mime, kind] : cases) {
        const std::int64_t id = result("send_file", {{"recipientPk", peer_key()},
                                                     {"fileName", "f.bin"},
                                                     {"mimeType", mime},
                                                     {"dataBase64", "AAEC"}})
                                    .get<std::int64_t>();
        const StoredMessage stored = message(id);
        EXPECT_EQ(stored.content_type, kind) << mime;
        // Compared as text, so the order of the fields and the lack of spaces matter too.
        EXPECT_EQ(stored.plaintext,
                  R"({"data":"AAEC","file_name":"f.bin","mime_type":")" + mime + "\"}");
        const auto opened = decrypt_message(testing::secret_key_from_seed(testing::seed_two),
                                            envelope_from_json_text(stored.content));
        // What the recipient opens is the stored record, byte for byte.
        EXPECT_EQ(std::string(opened.begin(), opened.end()), *stored.plaintext);
    }
    EXPECT_EQ(storage()->list_chats().at(0).last_message, "Вы: 📎 f.bin");
    // The outbox row says "file" for images too; only the message's content type tells them apart.
    for (const auto& row : rows("queued"))
        EXPECT_EQ(row.kind, "file");
}

TEST_F(SendCommands, AFileIsSealedAndStoredWithoutHoldingTheCallersThread) {
    // The caller is the window's loop: while storage is taken elsewhere, a send that
    // stored on it would hold every window until storage came free.
    std::future<std::size_t> invoked;
    // Declared after the future so that it is destroyed first. If the assertion below leaves the
    // test early, storage is released before the future's destructor waits for its task; in the
    // other order a task blocked on storage would never end.
    std::optional<Guarded<Storage>::Locked> taken(storage());
    invoked = std::async(std::launch::async, [&] {
        return invoke("send_file", {{"recipientPk", peer_key()},
                                    {"fileName", "big.bin"},
                                    {"mimeType", "application/octet-stream"},
                                    {"dataBase64", "AAEC"}});
    });
    // Storage is still held here, so a ready future shows that the call returned without needing
    // it.
    ASSERT_EQ(invoked.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const std::size_t index = invoked.get();
    // The file can be stored only once storage is free, so the lock must go before the answer is
    // awaited.
    taken.reset();
    const testing::Answer answer = answer_of(index);
    ASSERT_TRUE(answer.resolved) << answer.value;
    EXPECT_EQ(message(answer.value.get<std::int64_t>()).content_type, "file");
}

TEST_F(SendCommands, TheQueueNamesEachFileByItsRecordAndNoText) {
    // A text that reads like a file record is still a text.
    const std::int64_t text_id = send_text(R"({"file_name":"looks.pdf"})");
    const std::int64_t file_id = result("send_file", {{"recipientPk", peer_key()},
                                                      {"fileName", "отчёт.pdf"},
                                                      {"mimeType", "application/pdf"},
                                                      {"dataBase64", "AAEC"}})
                                     .get<std::int64_t>();
    const json queued = result("get_outbox", {{"status", "queued"}, {"limit", 10}});
    ASSERT_EQ(queued.size(), 2u);
    for (const json& row : queued) {
        // Rows are told apart by message id, so the test does not depend on the order of the
        // listing.
        const bool is_file = row["msg_id"] == file_id;
        EXPECT_EQ(row["msg_id"], is_file ? file_id : text_id);
        EXPECT_EQ(row["file_name"], is_file ? json("отчёт.pdf") : json(nullptr));
    }
}

TEST_F(SendCommands, StickersNeedAConnection) {
    // The recipient is no stored contact: stickers ask for a connection, not for an authorised
    // contact.
    const json args{
        {"recipientPk", "anyone"}, {"stickerId", "cat"}, {"stickerUrl", "https://s/cat.png"}};
    EXPECT_EQ(failure("send_sticker", args), "Нет подключения к серверу");
    // The refused sticker leaves no chat behind.
    EXPECT_TRUE(storage()->list_chats().empty());

    go_online();
    service_.answer_next("200 OK", R"({"id":"chat-9"})");
    service_.answer_next("200 OK", "{}");
    const std::int64_t id = result("send_sticker", args).get<std::int64_t>();
    // A sticker is stored and posted as its bare URL, with no envelope around it.
    EXPECT_EQ(message(id).content, "https://s/cat.png");
    EXPECT_EQ(storage()->list_chats().at(0).last_message, "[Стикер]");
    ASSERT_TRUE(eventually([&] { return service_.requests().size() == 2; }));
    // The body is compared whole: a sticker's post has these two fields and no client id.
    EXPECT_EQ(json::parse(service_.requests()[1].body),
              (json{{"content", "https://s/cat.png"}, {"type", "sticker"}}));
    EXPECT_TRUE(rows("queued").empty());
}

TEST_F(SendCommands, CancelFailsOnlyAMessageStillWaiting) {
    const std::int64_t waiting = send_text("waiting");
    const std::int64_t delivered = send_text("delivered");
    // Both messages are queued because the app is offline. Their order in the listing is not
    // assumed, so the row is picked by its message id.
    const std::int64_t delivered_row = rows("queued").at(0).msg_id == delivered
                                           ? rows("queued").at(0).id
                                           : rows("queued").at(1).id;
    // The row and the message hold separate statuses, so both are set to stand for a finished
    // delivery.
    storage()->mark_outbox_sent(delivered_row);
    storage()->set_message_status(delivered, DeliveryStatus::sent);

    result("cancel_outbox", {{"msgId", waiting}});
    result("cancel_outbox", {{"msgId", delivered}});
    EXPECT_EQ(message(waiting).status, "failed");
    EXPECT_EQ(message(delivered).status, "sent");
    EXPECT_TRUE(rows("queued").empty());
    // Cancelling the delivered message removes its row as well, but the message stays sent.
    EXPECT_TRUE(rows("sent").empty());
    EXPECT_TRUE(has_event(
        "outbox-updated",
        {{"msg_id", waiting}, {"status", "failed"}, {"chat_id", message(waiting).chat_id}}));
    EXPECT_EQ(result("get_outbox", {{"status", "queued"}, {"limit", 10}}), json::array());
}

}  // namespace
}  // namespace lumora
