/*
 * Tests call signalling both ways between the user's client and a peer's socket at the test
 * service. Commands of the user leave as invite, answer, ICE and hang-up frames, and frames the
 * peer sends arrive as page events, where invitations and answers carry a verdict. The base
 * fixture gives the app an identity that matches the account's key, so what it signs can be
 * checked against user.public_key. The derived fixture signs with the peer's key and then repeats,
 * ages, re-addresses or strips the description. A command needs a signed-in client; without a
 * connected socket it still succeeds, but its signal is lost.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/identity.hpp"
#include "common/clock.hpp"
#include "server/call_signature.hpp"
#include "storage/call_signers.hpp"
#include "storage/storage.hpp"
#include "support/service_fixture.hpp"

namespace lumora::testing {
namespace {

using nlohmann::json;

class CallSignalCommands : public ServiceCommandTest {
  protected:
    // The user's identity signs the offers and answers.
    CallSignalCommands() {
        // The secret key begins with its seed, so the identity rebuilt from these bytes has the
        // account's own public key. With another identity, the signatures would not check against
        // user.public_key.
        const std::span<const std::uint8_t, Identity::seed_size> seed(user.secret_key.data(),
                                                                      Identity::seed_size);
        *app.app->app_state().identity.lock() = Identity::from_seed(seed);
    }

    // One command together with the frame it has to produce. The keys of the two parties are left
    // out and added by the tests, since they are known only at run time.
    struct Signal {
        const char* command;
        json args;  // besides toPk
        const char* type;
        json payload;  // as the peer receives it, besides from_pk
    };

    // On the way out callType becomes call_type, and offer, answer and candidate all become data.
    // The null candidate and the empty reason are there to show that such values pass through
    // unchanged and are not dropped.
    std::vector<Signal> signals() const {
        const json offer{{"type", "offer"}, {"sdp", "v=0\r\no=- 1 2 IN IP4 127.0.0.1"}};
        const json answer{{"type", "answer"}, {"sdp", "v=0"}};
        return {
            {"send_call_invite",
             {{"callType", "video"}, {"offer", offer}},
             "call_invite",
             {{"call_type", "video"}, {"data", offer}}},
            {"send_call_answer", {{"answer", answer}}, "call_answer", {{"data", answer}}},
            {"send_call_ice", {{"candidate", nullptr}}, "call_ice", {{"data", nullptr}}},
            {"send_call_hangup", {{"reason", ""}}, "call_hangup", {{"reason", ""}}},
        };
    }

    json args_to_peer(const Signal& signal) const {
        json args = signal.args;
        args["toPk"] = peer.public_key;
        return args;
    }
};

TEST_F(CallSignalCommands, EachSignalReachesThePeerAsGiven) {
    for (const auto& signal : signals())
        EXPECT_EQ(failure(signal.command, args_to_peer(signal)), "Not connected to server");

    auto client = sign_in();
    // The peer listens before the user's client connects, so a signal that got out too early would
    // be received and would come ahead of the expected frames.
    auto peer_socket = connect_peer();
    // Socket down: answered, and lost (a leak would show as the peer's first frames).
    for (const auto& signal : signals()) {
        json args = args_to_peer(signal);
        // Marks each value but the address. An offer or answer has to stay an object with an sdp,
        // or the command would refuse its arguments and the lost case would not be reached: the
        // invite goes out with callType "lost" and offer.sdp "lost".
        for (auto it = args.begin(); it != args.end(); ++it) {
            if (it.key() == "offer" || it.key() == "answer")
                it->at("sdp") = "lost";
            else if (it.key() != "toPk")
                *it = "lost";
        }
        EXPECT_EQ(result(signal.command, args), nullptr) << signal.command;
    }

    connect(client);
    for (const auto& signal : signals())
        EXPECT_EQ(result(signal.command, args_to_peer(signal)), nullptr) << signal.command;
    for (const auto& signal : signals()) {
        json payload = signal.payload;
        payload["from_pk"] = user.public_key;
        // Frames are expected in the order the commands were given, so the loop needs no matching
        // by type.
        const auto frame = next_signal(*peer_socket);
        ASSERT_TRUE(frame) << signal.type;
        json received = *frame;
        // The offer and the answer arrive signed by the caller's identity key.
        json& received_payload = received["payload"];
        // A hang-up has no data and the ICE candidate here is null, so both take the else branch.
        const auto data = received_payload.find("data");
        if (data != received_payload.end() && data->is_object() && data->contains("signature")) {
            // type is a C string. Wrapping one side in std::string compares the text and not the
            // pointers.
            const auto kind = signal.type == std::string("call_invite")
                                  ? CallDescriptionKind::offer
                                  : CallDescriptionKind::answer;
            // The caller is whoever placed the call, not whoever sends the frame. When the user
            // answers, the peer is therefore the caller and the user the callee.
            const CallParties parties =
                kind == CallDescriptionKind::offer
                    ? CallParties{.caller_key = user.public_key, .callee_key = peer.public_key}
                    : CallParties{.caller_key = peer.public_key, .callee_key = user.public_key};
            EXPECT_EQ(check_call_description(kind, parties, *data, unix_now()).check,
                      CallSignatureCheck::valid)
                << signal.type;
            // The id and the time differ from run to run. Once they and the signature are removed,
            // the rest must equal what was given to the command, with nothing added.
            for (const char* member : {"signature", "call_id", "signed_at"})
                data->erase(member);
        } else {
            // Keeps an offer or answer from slipping through unsigned: only these two kinds may
            // arrive without a signature.
            EXPECT_TRUE(signal.type == std::string("call_ice") ||
                        signal.type == std::string("call_hangup"))
                << signal.type << " unsigned";
        }
        EXPECT_EQ(received, (json{{"type", signal.type}, {"payload", payload}}));
    }
    EXPECT_TRUE(take_requests().empty());
}

TEST_F(CallSignalCommands, EveryArgumentIsRequired) {
    sign_in();
    for (const auto& signal : signals()) {
        const json complete = args_to_peer(signal);
        // Walks the complete set and erases from a copy, so each round lacks exactly one argument
        // and the iteration stays valid. For send_call_ice this also separates a missing
        // candidate, which is refused, from a null one, which is sent.
        for (const auto& [key, value] : complete.items()) {
            json args = complete;
            args.erase(key);
            EXPECT_TRUE(failure(signal.command, args).starts_with("invalid args `" + key + "`"))
                << signal.command;
        }
    }
}

TEST_F(CallSignalCommands, ADescriptionWithoutSdpIsRefusedBeforeAnythingIsSent) {
    auto client = sign_in();
    connect(client);
    auto peer_socket = connect_peer();
    for (const auto& [command, key] :
         {std::pair{"send_call_invite", "offer"}, std::pair{"send_call_answer", "answer"}}) {
        // callType is given to both commands, so the missing sdp is the one thing left to refuse
        // in the invite.
        json args{{"toPk", peer.public_key}, {"callType", "audio"}, {key, {{"type", key}}}};
        EXPECT_TRUE(failure(command, args).starts_with(std::string("invalid args `") + key + "`"))
            << command;
    }
    // The next frame the peer sees is the hang-up sent after the refusals.
    EXPECT_EQ(result("send_call_hangup", {{"toPk", peer.public_key}, {"reason", "hangup"}}),
              nullptr);
    // Frames arrive in order. If a refused description had gone out, it would be read here in
    // place of the hang-up.
    const auto frame = next_signal(*peer_socket);
    ASSERT_TRUE(frame);
    EXPECT_EQ((*frame)["type"], "call_hangup");
}

TEST_F(CallSignalCommands, ThePeersSignalsReachThePage) {
    // The peer is stored as a contact before it signals; the verdict below is the one for a
    // contact.
    Contact contact;
    contact.public_key = peer.public_key;
    contact.nickname = "peer";
    contact.status = "offline";
    app.app->app_state().storage.lock()->upsert_contact(contact);
    auto client = sign_in();
    connect(client);
    auto peer_socket = connect_peer();
    const json offer{{"type", "offer"}, {"sdp", "v=0"}};
    peer_socket->send_text(
        json{{"type", "call_invite"},
             {"payload", {{"to_pk", user.public_key}, {"call_type", "audio"}, {"data", offer}}}}
            .dump());
    // Unsigned from a contact never seen signing: an older client, which rings.
    EXPECT_EQ(wait_for_event("call-invite"), (json{{"from_pk", peer.public_key},
                                                   {"call_type", "audio"},
                                                   {"data", offer},
                                                   {"verdict", "unsigned"}}));
    peer_socket->send_text(
        json{{"type", "call_hangup"}, {"payload", {{"to_pk", user.public_key}, {"reason", "busy"}}}}
            .dump());
    // A hang-up is not signed, so its event has no verdict. As with the invitation, the to_pk that
    // was sent is replaced by the sender's from_pk.
    EXPECT_EQ(wait_for_event("call-hangup"),
              (json{{"from_pk", peer.public_key}, {"reason", "busy"}}));
}

// A service relaying the peer's signals as it likes: the peer's own client
// signs, and what the service does with a signed description is refused.
class RelayedCallDescriptions : public CallSignalCommands {
  protected:
    RelayedCallDescriptions() {
        Contact contact;
        contact.public_key = peer.public_key;
        contact.nickname = "peer";
        contact.status = "offline";
        app.app->app_state().storage.lock()->upsert_contact(contact);
    }

    // Rebuilt from the peer's own seed, so its signatures check against peer.public_key.
    Identity peer_identity() const {
        return Identity::from_seed(std::span<const std::uint8_t, Identity::seed_size>(
            peer.secret_key.data(), Identity::seed_size));
    }

    // The callee and the time are parameters so that a test can sign an offer correctly for
    // someone else or for a moment long past.
    json peer_offer(const std::string& callee, const std::string& call_id,
                    std::int64_t signed_at) const {
        return sign_call_description(peer_identity(), CallDescriptionKind::offer,
                                     {.caller_key = peer.public_key, .callee_key = callee}, call_id,
                                     signed_at, {{"type", "offer"}, {"sdp", "v=0"}});
    }

    // The page's verdict on the next invitation or answer the peer's socket sends.
    std::string verdict_of(TestSocket& socket, const char* type, const json& data) {
        const char* event = type == std::string("call_invite") ? "call-invite" : "call-answer";
        // Counted before sending: events are never removed from the list, so the answer to this
        // frame is the one at index seen. Without the count, a verdict from an earlier call would
        // be taken for the new one.
        const std::size_t seen = events_named(event).size();
        socket.send_text(
            json{{"type", type},
                 {"payload", {{"to_pk", user.public_key}, {"call_type", "audio"}, {"data", data}}}}
                .dump());
        // Polls up to 500 times with 10 ms between, about five seconds. "none" is no verdict the
        // tests expect, so an event that does not come fails the comparison with a readable value.
        for (int i = 0; i < 500; ++i) {
            const auto events = events_named(event);
            if (events.size() > seen)
                return events[seen].value("verdict", "");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "none";
    }

    std::vector<json> events_named(const std::string& name) const {
        std::vector<json> found;
        for (const auto& event : app.shell->events())
            if (event.name == name)
                found.push_back(event.payload);
        return found;
    }
};

TEST_F(RelayedCallDescriptions, AnInvitationRingsVerifiedOnceForTheUserWhileFresh) {
    auto client = sign_in();
    connect(client);
    auto peer_socket = connect_peer();
    const std::string call_id = new_call_id();
    const json fresh = peer_offer(user.public_key, call_id, unix_now());
    EXPECT_EQ(verdict_of(*peer_socket, "call_invite", fresh), "verified");
    // The first verified invitation records the peer as one who signs. The stripped case below
    // depends on it: an unsigned offer is refused from such a contact, but would ring from one
    // never seen signing.
    EXPECT_TRUE(is_call_signer(*app.app->app_state().storage.lock(), peer.public_key));

    const Identity stranger = Identity::generate();
    json stripped = fresh;
    for (const char* member : {"signature", "call_id", "signed_at"})
        stripped.erase(member);
    stripped["sdp"] = "v=0\r\na=fingerprint:sha-256 00:11";
    // The re-addressed and stale offers carry a new call id and a correct signature, so they
    // cannot be refused as replays: only the callee, or the time 60 seconds beyond the window, is
    // wrong.
    const struct {
        const char* name;
        json data;
    } relayed[] = {
        {"replayed", fresh},
        {"re-addressed", peer_offer(stranger.public_key_base58(), new_call_id(), unix_now())},
        {"stale", peer_offer(user.public_key, new_call_id(),
                             unix_now() - call_signature_window_seconds - 60)},
        // The service's own media keys in place of the peer's, signature dropped.
        {"stripped", stripped},
    };
    for (const auto& r : relayed)
        EXPECT_EQ(verdict_of(*peer_socket, "call_invite", r.data), "refused") << r.name;
    // A new call of the same contact still rings.
    EXPECT_EQ(verdict_of(*peer_socket, "call_invite",
                         peer_offer(user.public_key, new_call_id(), unix_now())),
              "verified");
}

// The page draws an incoming call in the main window alone: a call that rings
// brings that window forward, over a chat pop-out the user may be looking at.
TEST_F(RelayedCallDescriptions, ARingingInvitationBringsTheMainWindowForwardARefusedOneDoesNot) {
    auto client = sign_in();
    connect(client);
    auto peer_socket = connect_peer();
    const auto raised = [&] {
        const auto calls = app.shell->window_calls();
        return std::count(calls.begin(), calls.end(), "focus main");
    };
    // Counted after connecting, so focus calls made during the setup do not matter.
    const auto before = raised();
    const json fresh = peer_offer(user.public_key, new_call_id(), unix_now());
    ASSERT_EQ(verdict_of(*peer_socket, "call_invite", fresh), "verified");
    EXPECT_EQ(raised(), before + 1);
    // verdict_of returns once the page has the event, so the count after it is read with the
    // replay already judged.
    ASSERT_EQ(verdict_of(*peer_socket, "call_invite", fresh), "refused");  // replayed
    EXPECT_EQ(raised(), before + 1);
}

TEST_F(RelayedCallDescriptions, AnAnswerCountsOnceAndOnlyForTheUsersOwnOffer) {
    auto client = sign_in();
    connect(client);
    auto peer_socket = connect_peer();
    EXPECT_EQ(result("send_call_invite", {{"toPk", peer.public_key},
                                          {"callType", "audio"},
                                          {"offer", {{"type", "offer"}, {"sdp", "v=0"}}}}),
              nullptr);
    const auto invite = next_signal(*peer_socket);
    ASSERT_TRUE(invite);
    // The command was given no id; signing added it. value() yields an empty string when the
    // member is missing, which the next line catches before it could be signed into an answer.
    const std::string call_id = (*invite)["payload"]["data"].value("call_id", "");
    ASSERT_FALSE(call_id.empty());
    // The user placed this call, so the user is the caller and the peer signs as callee.
    const auto answer_for = [&](const std::string& id) {
        return sign_call_description(peer_identity(), CallDescriptionKind::answer,
                                     {.caller_key = user.public_key, .callee_key = peer.public_key},
                                     id, unix_now(), {{"type", "answer"}, {"sdp", "v=0"}});
    };
    // Correctly signed and fresh, but for an id the user never offered.
    EXPECT_EQ(verdict_of(*peer_socket, "call_answer", answer_for(new_call_id())), "refused");
    // The same object is sent twice. The first use takes the offer, so the second finds none
    // waiting.
    const json answer = answer_for(call_id);
    EXPECT_EQ(verdict_of(*peer_socket, "call_answer", answer), "verified");
    EXPECT_EQ(verdict_of(*peer_socket, "call_answer", answer), "refused");
}

TEST_F(RelayedCallDescriptions, TheAnswerToASignedOfferNamesItsCall) {
    auto client = sign_in();
    connect(client);
    auto peer_socket = connect_peer();
    const std::string call_id = new_call_id();
    // Asserted because the answer takes its call id from this offer, the last one accepted from
    // the peer.
    ASSERT_EQ(
        verdict_of(*peer_socket, "call_invite", peer_offer(user.public_key, call_id, unix_now())),
        "verified");
    EXPECT_EQ(result("send_call_answer",
                     {{"toPk", peer.public_key}, {"answer", {{"type", "answer"}, {"sdp", "v=0"}}}}),
              nullptr);
    const auto answer = next_signal(*peer_socket);
    ASSERT_TRUE(answer);
    const json& data = (*answer)["payload"]["data"];
    // send_call_answer has no argument for the id, so the client must have remembered it from the
    // invitation.
    EXPECT_EQ(data.value("call_id", ""), call_id);
    EXPECT_EQ(check_call_description(CallDescriptionKind::answer,
                                     {.caller_key = peer.public_key, .callee_key = user.public_key},
                                     data, unix_now())
                  .check,
              CallSignatureCheck::valid);
}

}  // namespace
}  // namespace lumora::testing
