#include <gtest/gtest.h>

#include "app/identity.hpp"
#include "server/call_signature.hpp"
#include "storage/storage.hpp"
#include "support/service_fixture.hpp"

namespace lumora::testing {
namespace {

using nlohmann::json;

class CallSignalCommands : public ServiceCommandTest {
  protected:
    // The user's identity signs the offers and answers.
    CallSignalCommands() {
        const std::span<const std::uint8_t, Identity::seed_size> seed(user.secret_key.data(),
                                                                      Identity::seed_size);
        *app.app->app_state().identity.lock() = Identity::from_seed(seed);
    }

    struct Signal {
        const char* command;
        json args;  // besides toPk
        const char* type;
        json payload;  // as the peer receives it, besides from_pk
    };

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
    auto peer_socket = connect_peer();
    // Socket down: answered, and lost (a leak would show as the peer's first frames).
    for (const auto& signal : signals()) {
        json args = args_to_peer(signal);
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
        const auto frame = next_signal(*peer_socket);
        ASSERT_TRUE(frame) << signal.type;
        json received = *frame;
        // The offer and the answer arrive signed by the caller's identity key.
        json& received_payload = received["payload"];
        const auto data = received_payload.find("data");
        if (data != received_payload.end() && data->is_object() && data->contains("signature")) {
            const auto kind = signal.type == std::string("call_invite")
                                  ? CallDescriptionKind::offer
                                  : CallDescriptionKind::answer;
            EXPECT_EQ(check_call_description(user.public_key, kind, *data),
                      CallSignatureCheck::valid)
                << signal.type;
            data->erase("signature");
        } else {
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
        json args{{"toPk", peer.public_key}, {"callType", "audio"}, {key, {{"type", key}}}};
        EXPECT_TRUE(failure(command, args).starts_with(std::string("invalid args `") + key + "`"))
            << command;
    }
    // The next frame the peer sees is the hang-up sent after the refusals.
    EXPECT_EQ(result("send_call_hangup", {{"toPk", peer.public_key}, {"reason", "hangup"}}),
              nullptr);
    const auto frame = next_signal(*peer_socket);
    ASSERT_TRUE(frame);
    EXPECT_EQ((*frame)["type"], "call_hangup");
}

TEST_F(CallSignalCommands, ThePeersSignalsReachThePage) {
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
    // Unsigned, so not verified; the page decides what that means.
    EXPECT_EQ(wait_for_event("call-invite"), (json{{"from_pk", peer.public_key},
                                                   {"call_type", "audio"},
                                                   {"data", offer},
                                                   {"verified", false}}));
    peer_socket->send_text(
        json{{"type", "call_hangup"}, {"payload", {{"to_pk", user.public_key}, {"reason", "busy"}}}}
            .dump());
    EXPECT_EQ(wait_for_event("call-hangup"),
              (json{{"from_pk", peer.public_key}, {"reason", "busy"}}));
}

}  // namespace
}  // namespace lumora::testing
