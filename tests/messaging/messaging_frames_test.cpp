/*
 * Feeds server frames, as JSON text, through the app's frame table and checks where each one ends
 * up. A frame can become a UI event recorded by the shell, a peer message caught in a vector in
 * place of the real handler, a change in storage, a log line, or nothing at all. The tests cover
 * plain forwarding, reshaped payloads, the filters on senders, the verdict on signed call
 * descriptions and the dropping of unusable frames. Events and storage last for a whole test, so
 * several tables depend on the order of their cases.
 */
#include <gtest/gtest.h>

#include "app/identity.hpp"
#include "common/clock.hpp"
#include "common/log.hpp"
#include "messaging/encrypted_message.hpp"
#include "messaging/registration.hpp"
#include "org/registration.hpp"
#include "server/call_id_ledger.hpp"
#include "server/call_signature.hpp"
#include "server/registration.hpp"
#include "support/log_capture.hpp"
#include "support/test_app.hpp"

namespace lumora {
namespace {

using nlohmann::json;
using testing::RecordingShell;

// The program's frame table, with the peer messages caught on their way to
// the incoming-message handler.
class ServerEventDispatchTest : public ::testing::Test {
  protected:
    // Passing handed_ here works because it is declared before app_: it exists when the handler
    // captures a reference to it, and it outlives the app that holds the handler.
    ServerEventDispatchTest() : app_(options(handed_)) { app_.register_state(); }

    static testing::TestAppOptions options(std::vector<PeerMessage>& handed) {
        testing::TestAppOptions options;
        // Starts from an empty table, so the handlers under test are those added by the three
        // registrations below. The first takes the peer-message handler as an argument, which is
        // where the test puts its own.
        options.frames = FrameHandlers{};
        register_messaging_frames(
            options.frames, [&handed](const std::shared_ptr<App>&, const PeerMessage& message) {
                handed.push_back(message);
            });
        register_server_frames(options.frames);
        register_org_frames(options.frames);
        return options;
    }

    void dispatch(const json& frame) { dispatch_text(frame.dump()); }
    // Takes raw text so that tests can also send what is not valid JSON or not an object.
    void dispatch_text(const std::string& text) { app_.app->frames().dispatch(app_.app, text); }
    std::vector<RecordingShell::Event> events() const { return app_.shell->events(); }
    // The lock is held as long as the returned object lives. The tests use it as a temporary,
    // which releases it at the end of the statement and so before the next dispatch.
    Guarded<Storage>::Locked storage() { return app_.app->app_state().storage.lock(); }

    std::vector<PeerMessage> handed_;
    testing::TestApp app_;
};

// Arbitrary content: a handler that forwards its payload must pass it on unchanged, whatever the
// fields are.
const json some_payload = {{"chat_id", "c1"}, {"n", 7}};

TEST_F(ServerEventDispatchTest, EveryUiTypeReachesItsEvent) {
    // Most types forward the payload as it is. Task and meeting types share an event, so their
    // payload is wrapped together with the type to keep them apart; a bare number is wrapped just
    // the same. Presence is rebuilt from scratch: a missing status becomes "offline", and the
    // status text is sent empty even when the frame has one. A message of type gift goes to the UI
    // and not to the peer-message handler.
    const struct {
        std::string type;
        json payload;
        std::string event;
        json emitted;
    } cases[] = {
        {"typing", some_payload, "typing", some_payload},
        {"call_ice", some_payload, "call-ice", some_payload},
        {"call_hangup", some_payload, "call-hangup", some_payload},
        {"org_typing", some_payload, "org-typing", some_payload},
        {"org_message", some_payload, "org-message", some_payload},
        {"org_message_updated", some_payload, "org-message-updated", some_payload},
        {"org_message_deleted", some_payload, "org-message-deleted", some_payload},
        {"org_reaction", some_payload, "org-reaction", some_payload},
        {"org_pin_update", some_payload, "org-pin-update", some_payload},
        {"org_file_uploaded", some_payload, "org-file-uploaded", some_payload},
        {"org_file_deleted", some_payload, "org-file-deleted", some_payload},
        {"org_calendar_created", some_payload, "org-calendar-created", some_payload},
        {"org_calendar_updated", some_payload, "org-calendar-updated", some_payload},
        {"org_calendar_deleted", some_payload, "org-calendar-deleted", some_payload},
        {"org_calendar_rsvp", some_payload, "org-calendar-rsvp", some_payload},
        {"org_member_joined", some_payload, "org-member-joined", some_payload},
        {"read", some_payload, "read-receipt-server", some_payload},
        {"gift", some_payload, "gift-received", some_payload},
        {"org_task_created",
         some_payload,
         "org-task-update",
         {{"type", "org_task_created"}, {"payload", some_payload}}},
        {"org_task_updated",
         some_payload,
         "org-task-update",
         {{"type", "org_task_updated"}, {"payload", some_payload}}},
        {"org_task_deleted", 5, "org-task-update", {{"type", "org_task_deleted"}, {"payload", 5}}},
        {"org_meeting_started",
         some_payload,
         "org-meeting-update",
         {{"type", "org_meeting_started"}, {"payload", some_payload}}},
        {"org_meeting_join",
         some_payload,
         "org-meeting-update",
         {{"type", "org_meeting_join"}, {"payload", some_payload}}},
        {"org_meeting_leave",
         some_payload,
         "org-meeting-update",
         {{"type", "org_meeting_leave"}, {"payload", some_payload}}},
        {"org_meeting_ended",
         some_payload,
         "org-meeting-update",
         {{"type", "org_meeting_ended"}, {"payload", some_payload}}},
        {"org_meeting_offer",
         some_payload,
         "org-meeting-signal",
         {{"type", "org_meeting_offer"}, {"payload", some_payload}}},
        {"org_meeting_answer",
         some_payload,
         "org-meeting-signal",
         {{"type", "org_meeting_answer"}, {"payload", some_payload}}},
        {"org_meeting_ice",
         some_payload,
         "org-meeting-signal",
         {{"type", "org_meeting_ice"}, {"payload", some_payload}}},
        {"presence",
         {{"user_pk", "PK1"}},
         "contact-status",
         {{"pk", "PK1"}, {"status", "offline"}, {"status_text", ""}, {"avatar", ""}}},
        {"presence",
         {{"user_pk", "PK1"}, {"status", "online"}, {"status_text", "x"}},
         "contact-status",
         {{"pk", "PK1"}, {"status", "online"}, {"status_text", ""}, {"avatar", ""}}},
        {"contact_accept",
         {{"from_pk", "PK2"}},
         "contact-accepted",
         {{"pk", "PK2"}, {"nickname", ""}}},
        {"message",
         {{"sender_pk", "PK3"}, {"type", "gift"}, {"content", "g"}},
         "gift-received",
         {{"sender_pk", "PK3"}, {"type", "gift"}, {"content", "g"}}},
    };
    for (const auto& c : cases) {
        // Events pile up over the loop, so the count must grow by exactly one per frame. The extra
        // field in the frame must make no difference.
        const std::size_t before = events().size();
        dispatch({{"type", c.type}, {"payload", c.payload}, {"extra", true}});
        const auto all = events();
        ASSERT_EQ(all.size(), before + 1) << c.type;
        EXPECT_EQ(all.back().name, c.event) << c.type;
        EXPECT_EQ(all.back().payload, c.emitted) << c.type;
    }
    EXPECT_TRUE(handed_.empty());
}

// The blocked flag is set by the second call, which changes a contact that is already stored, so
// the order of the two calls matters.
void keep_contact(Storage& storage, const std::string& public_key, bool blocked) {
    Contact contact;
    contact.public_key = public_key;
    contact.nickname = "n";
    contact.status = "offline";
    storage.upsert_contact(contact);
    storage.update_contact_local(public_key, std::nullopt, std::nullopt, false, blocked);
}

// Only a contact the user keeps may ring or shake the window; a blocked one,
// a stranger and a frame without a sender are dropped.
TEST_F(ServerEventDispatchTest, InvitationsAndNudgesComeOnlyFromUnblockedContacts) {
    keep_contact(*storage(), "FRIEND", false);
    keep_contact(*storage(), "BLOCKED", true);
    // Four senders with two frames each, and one more invitation without any from_pk, make nine
    // frames, of which only FRIEND's two may produce events. The nudge event is cut down to the
    // sender, while the invitation keeps its payload and gains a verdict.
    for (const char* sender : {"FRIEND", "BLOCKED", "STRANGER", ""}) {
        dispatch(
            {{"type", "call_invite"}, {"payload", {{"from_pk", sender}, {"call_type", "audio"}}}});
        dispatch({{"type", "message"}, {"payload", {{"sender_pk", sender}, {"type", "nudge"}}}});
    }
    dispatch({{"type", "call_invite"}, {"payload", some_payload}});
    const auto all = events();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].name, "call-invite");
    // With no identity open there is no callee to check a description for.
    EXPECT_EQ(all[0].payload,
              (json{{"from_pk", "FRIEND"}, {"call_type", "audio"}, {"verdict", "refused"}}));
    EXPECT_EQ(all[1].name, "nudge");
    EXPECT_EQ(all[1].payload, (json{{"sender_pk", "FRIEND"}}));
}

// The page learns the verdict on each offer and answer: signed by the relaying
// sender for this user, fresh and seen once, or else refused; unsigned passes
// only from a contact never seen signing.
TEST_F(ServerEventDispatchTest, OffersAndAnswersCarryTheirSignaturesVerdict) {
    // The app gets its own Identity from the same seed, so the test can go on using this one to
    // name the user as a party to the calls.
    const Identity user = Identity::generate();
    *app_.app->app_state().identity.lock() = Identity::from_seed(user.seed());
    const Identity caller = Identity::generate();
    const std::string key = caller.public_key_base58();
    keep_contact(*storage(), key, false);
    // The caller is whoever starts the call, not whoever signs. The contact signs offers with
    // itself as caller, but signs answers to calls in which the user is the caller, hence the
    // swapped pair.
    const CallParties to_user{.caller_key = key, .callee_key = user.public_key_base58()};
    const CallParties from_user{.caller_key = user.public_key_base58(), .callee_key = key};
    const CallParties to_other{.caller_key = key,
                               .callee_key = Identity::generate().public_key_base58()};
    const json sdp{{"type", "offer"}, {"sdp", "v=0\r\n"}};
    const auto offer = [&](const CallParties& parties, const std::string& call_id,
                           std::int64_t at) {
        return sign_call_description(caller, CallDescriptionKind::offer, parties, call_id, at, sdp);
    };
    const std::int64_t now = unix_now();
    // The description is changed after signing, so the signature is well formed but no longer fits
    // the content.
    json tampered = offer(to_user, new_call_id(), now);
    tampered["sdp"] = "v=1\r\n";
    const json first = offer(to_user, new_call_id(), now);
    const std::string offered = new_call_id();
    // An answer counts only if it refers to an offer this user made to that contact, so one call
    // id is entered as such. The ledger belongs to the whole process and outlives this test; the
    // new ids keep cases from colliding.
    process_call_ids().lock()->own_offer(key, offered, now);
    const json answer =
        sign_call_description(caller, CallDescriptionKind::answer, from_user, offered, now, sdp);
    // The order is part of the test. The unsigned offer passes only while the contact has not been
    // seen signing, and is refused once a signed one has been verified. A replay needs its first
    // use right before it. The offer dated 600 seconds back is refused for its age, although its
    // signature fits.
    const struct {
        const char* type;
        json data;
        const char* verdict;
    } cases[] = {
        {"call_invite", sdp, "unsigned"},  // never seen signing yet
        {"call_invite", tampered, "refused"},
        {"call_invite", offer(to_other, new_call_id(), now), "refused"},
        {"call_invite", offer(to_user, new_call_id(), now - 600), "refused"},
        {"call_invite", first, "verified"},
        {"call_invite", first, "refused"},  // replayed
        {"call_invite", sdp, "refused"},    // stripped, now that the contact signs
        {"call_answer",
         sign_call_description(caller, CallDescriptionKind::answer, from_user, new_call_id(), now,
                               sdp),
         "refused"},  // answers no offer of this user's
        {"call_answer", answer, "verified"},
        {"call_answer", answer, "refused"},  // replayed
        {"call_answer", nullptr, "refused"},
    };
    for (const auto& c : cases) {
        const json payload{{"from_pk", key}, {"data", c.data}};
        dispatch({{"type", c.type}, {"payload", payload}});
        ASSERT_FALSE(events().empty());
        json expected = payload;
        // A refused offer or answer is still announced. The payload stays as it came and only the
        // verdict is added.
        expected["verdict"] = c.verdict;
        EXPECT_EQ(events().back().payload, expected) << c.type << " " << c.data;
    }
}

// The sender of a hand, a reaction or a chat line is who the service says.
TEST_F(ServerEventDispatchTest, MeetingBroadcastsNameTheSenderTheServiceRelayed) {
    for (const char* type : {"org_meeting_hand", "org_meeting_reaction", "org_meeting_chat"}) {
        // The two fields disagree on purpose: from_pk must be overwritten with the value of
        // sender_pk, and the rest of the payload stays as it is.
        const json payload{
            {"meeting_id", "m1"}, {"sender_pk", "REAL"}, {"from_pk", "CLAIMED"}, {"text", "hi"}};
        dispatch({{"type", type}, {"payload", payload}});
        ASSERT_FALSE(events().empty());
        json relayed = payload;
        relayed["from_pk"] = "REAL";
        EXPECT_EQ(events().back().name, "org-meeting");
        EXPECT_EQ(events().back().payload, (json{{"type", type}, {"payload", relayed}}));
    }
    const std::size_t before = events().size();
    // Without a usable sender_pk the frame is dropped, and the claimed from_pk is not used
    // instead. The cases are a missing, an empty and a non-text sender, and a payload that is no
    // object.
    for (const json& payload : {json{{"meeting_id", "m1"}, {"from_pk", "CLAIMED"}},
                                json{{"sender_pk", ""}}, json{{"sender_pk", 5}}, json("x")})
        dispatch({{"type", "org_meeting_chat"}, {"payload", payload}});
    EXPECT_EQ(events().size(), before);
}

TEST_F(ServerEventDispatchTest, RelayedMessagesGoToThePeerMessageHandler) {
    // The fields need not be real keys or ciphertext, because the frame handler parses the
    // envelope without opening it. The envelope names another sender than the frame does, and it
    // must be handed on as parsed.
    const EncryptedMessage envelope{1, "SENDER", "EPH", "bm9uY2U=", "Y3Q=", "c2ln", 1700000000};
    const std::string sealed = envelope_to_json_text(envelope);
    // A message without a type is treated like type "text". Service ids are kept only if both are
    // filled in, so an empty message_id drops the chat id too. A sticker without a text sticker_id
    // is still handed on, with an empty one.
    const struct {
        json payload;
        PeerMessage handed;
    } cases[] = {
        {{{"sender_pk", "OUTER"}, {"content", sealed}},
         IncomingEnvelope{.envelope = envelope, .service_ids = {}}},
        {{{"sender_pk", "OUTER"}, {"type", "text"}, {"content", sealed}},
         IncomingEnvelope{.envelope = envelope, .service_ids = {}}},
        // The service's ids of the chat and the message go along for later pins,
        // both or neither.
        {{{"sender_pk", "OUTER"}, {"chat_id", "c1"}, {"message_id", "m1"}, {"content", sealed}},
         IncomingEnvelope{.envelope = envelope,
                          .service_ids = ServiceIds{.chat_id = "c1", .message_id = "m1"}}},
        {{{"sender_pk", "OUTER"}, {"chat_id", "c1"}, {"message_id", ""}, {"content", sealed}},
         IncomingEnvelope{.envelope = envelope, .service_ids = {}}},
        {{{"sender_pk", "S"}, {"type", "sticker"}, {"sticker_id", "st1"}, {"content", "u"}},
         IncomingSticker{.sender_pk = "S", .sticker_id = "st1", .sticker_url = "u"}},
        {{{"sender_pk", "S"}, {"type", "sticker"}, {"sticker_id", 7}, {"content", "u"}},
         IncomingSticker{.sender_pk = "S", .sticker_id = "", .sticker_url = "u"}},
        {{{"sender_pk", "S"}, {"type", "sticker"}, {"content", "u"}},
         IncomingSticker{.sender_pk = "S", .sticker_id = "", .sticker_url = "u"}},
    };
    for (const auto& c : cases) {
        handed_.clear();
        dispatch({{"type", "message"}, {"payload", c.payload}});
        ASSERT_EQ(handed_.size(), 1u) << c.payload;
        EXPECT_TRUE(handed_[0] == c.handed) << c.payload;
    }

    handed_.clear();
    dispatch({{"type", "contact_request"}, {"payload", {{"from_pk", "R"}}}});
    dispatch({{"type", "contact_request"}, {"payload", {{"from_pk", "R"}, {"nickname", "Ann"}}}});
    dispatch({{"type", "contact_request"}, {"payload", {{"from_pk", "R"}, {"nickname", 5}}}});
    // A missing nickname and one that is not text both get the same placeholder, and the request
    // is handed on all the same.
    EXPECT_EQ(handed_, (std::vector<PeerMessage>{
                           IncomingContactRequest{.sender_pk = "R", .nickname = "Неизвестный"},
                           IncomingContactRequest{.sender_pk = "R", .nickname = "Ann"},
                           IncomingContactRequest{.sender_pk = "R", .nickname = "Неизвестный"}}));
    // Handing a message to the peer handler announces nothing by itself; events for the UI are
    // left to that handler.
    EXPECT_TRUE(events().empty());
}

TEST_F(ServerEventDispatchTest, UnusableFramesAreDroppedSilently) {
    testing::LogCapture logs({lumora::log::server()});
    // Covers broken JSON, a missing or non-text type, a missing payload, a missing or empty
    // sender, and content that is no complete envelope. A ping with a payload is well formed but
    // must leave no trace either, unlike an unknown type, which is logged.
    for (const std::string text : {
             "not json",
             "[1,2]",
             R"({"payload":{}})",
             R"({"type":7,"payload":{}})",
             R"({"type":"ping"})",
             R"({"type":"typing"})",
             R"({"type":"ping","payload":{}})",
             R"({"type":"message","payload":{"content":"x"}})",
             R"({"type":"message","payload":{"sender_pk":"","type":"nudge"}})",
             R"({"type":"message","payload":{"sender_pk":"S","content":"not an envelope"}})",
             R"({"type":"message","payload":{"sender_pk":"S","content":"{\"version\":1}"}})",
             R"({"type":"presence","payload":{"status":"online"}})",
             R"({"type":"presence","payload":{"user_pk":5}})",
             R"({"type":"contact_accept","payload":{}})",
             R"({"type":"contact_request","payload":{"nickname":"x"}})",
         }) {
        dispatch_text(text);
    }
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(handed_.empty());
    EXPECT_TRUE(logs.messages("lumoramsg_lib::server").empty());
}

TEST_F(ServerEventDispatchTest, UnknownTypesOnlyLogAtDebug) {
    testing::LogCapture logs({lumora::log::server()});
    // Type names are case-sensitive, so "Typing" is unknown although "typing" is handled, and a
    // familiar prefix does not help "org_meeting_wave". The log line names the type without the
    // payload.
    dispatch({{"type", "Typing"}, {"payload", some_payload}});
    dispatch({{"type", "org_meeting_wave"}, {"payload", some_payload}});
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(logs.messages("lumoramsg_lib::server"),
              (std::vector<std::string>{"Unknown server WS event: Typing",
                                        "Unknown server WS event: org_meeting_wave"}));
}

TEST_F(ServerEventDispatchTest, AcceptanceStoresOnlyAContactTheUserAskedFor) {
    // Records the user's own request, which is what lets the acceptance below store a contact.
    // STRANGER has no such request.
    storage()->add_contact_request("ASKED", "", "outgoing");
    dispatch(
        {{"type", "contact_accept"}, {"payload", {{"from_pk", "ASKED"}, {"nickname", "Bea"}}}});
    dispatch(
        {{"type", "contact_accept"}, {"payload", {{"from_pk", "STRANGER"}, {"nickname", "Eve"}}}});

    const auto contacts = storage()->list_contacts();
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(contacts[0].public_key, "ASKED");
    // The request was recorded without a nickname, so this one comes from the acceptance frame.
    // The time comes from the app's test clock, and the request no longer counts as pending.
    EXPECT_EQ(contacts[0].nickname, "Bea");
    EXPECT_EQ(contacts[0].status, "offline");
    EXPECT_EQ(contacts[0].added_at, app_.sleeper->unix_now());
    EXPECT_FALSE(storage()->has_pending_outgoing_request("ASKED"));
    EXPECT_TRUE(storage()->is_known_unblocked_contact("ASKED"));
    EXPECT_FALSE(storage()->is_known_unblocked_contact("STRANGER"));

    // Both acceptances are announced to the UI, in order; the missing request only keeps the
    // stranger out of the stored contacts.
    const auto all = events();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].payload, (json{{"pk", "ASKED"}, {"nickname", "Bea"}}));
    EXPECT_EQ(all[1].payload, (json{{"pk", "STRANGER"}, {"nickname", "Eve"}}));
}

}  // namespace
}  // namespace lumora
