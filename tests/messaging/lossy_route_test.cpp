#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>

#include "client_instance.hpp"
#include "support/eventually.hpp"
#include "support/loopback_proxy.hpp"
#include "support/service_login.hpp"

namespace lumora {
namespace {

using namespace std::chrono_literals;
using testing::ClientInstance;
using testing::count_from;
using testing::eventually;
using testing::TimePassesAtOnce;
using testing::within_a_minute;

bool has_socket(const devserver::DevServer& service, const std::string& user_pk) {
    for (const auto& connection : service.connections())
        if (connection.user_pk == user_pk)
            return true;
    return false;
}

// The receiver's route to the service swallows everything for a while and is
// cut twice with resets while 300 messages are sent to it: the service keeps
// what it relayed until the receiver's pong shows it was handled, the receiver
// notices the silence by its own pings and reconnects, and a message handed
// over twice is stored once. Every message arrives exactly once.
TEST(LossyRoute, EveryMessageArrivesExactlyOnceThroughABlackHoleAndResets) {
    devserver::DevServerOptions service_options = testing::quiet_service_options();
    service_options.ping_interval = 1s;
    devserver::DevServer service(service_options);
    testing::LoopbackProxy proxy(service.port());

    ClientInstance alice(service, "alice");
    ClientInstance bob(service, "bob", [&](ServerClientOptions& options) {
        const std::string base = "127.0.0.1:" + std::to_string(proxy.port());
        options.rest_base = "http://" + base;
        options.websocket_url = "ws://" + base + "/ws";
        options.websocket_idle_timeout = 400ms;
        options.timeout = 1s;
    });
    TimePassesAtOnce bobs_waits(bob.clock());
    ASSERT_TRUE(eventually([&] { return alice.connected() && bob.connected(); }));

    alice.result("send_contact_request", {{"recipientPk", bob.key()}});
    ASSERT_TRUE(eventually([&] { return bob.events("contact-request").size() == 1; }));
    bob.result("accept_contact_request", {{"publicKey", alice.key()}, {"nickname", "Alice"}});
    ASSERT_TRUE(eventually([&] { return alice.storage()->is_known_unblocked_contact(bob.key()); }));

    constexpr int total = 300;
    std::vector<std::int64_t> sent_ids;
    const auto send = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            sent_ids.push_back(
                alice
                    .result("send_message",
                            {{"recipientPk", bob.key()}, {"text", "message " + std::to_string(i)}})
                    .get<std::int64_t>());
    };

    send(0, 60);
    // The route goes dark: both sides' pings go unanswered and each drops the socket.
    proxy.set_black_hole(true);
    send(60, 150);
    ASSERT_TRUE(
        within_a_minute([&] { return !bob.connected() && !has_socket(service, bob.key()); }));
    send(150, 180);
    proxy.set_black_hole(false);
    ASSERT_TRUE(within_a_minute([&] { return bob.connected(); }));

    // Cut while frames are in flight, then again once reconnected.
    send(180, 220);
    proxy.reset_connections();
    send(220, 260);
    ASSERT_TRUE(within_a_minute([&] { return bob.connected(); }));
    proxy.reset_connections();
    send(260, total);

    ASSERT_TRUE(within_a_minute(
        [&] { return count_from(bob.chat_with(alice.key()), alice.key()) >= total; }));
    // Wait until the service holds nothing more for Bob, so a late repeat would show.
    ASSERT_TRUE(within_a_minute([&] {
        for (const auto& connection : service.connections())
            if (connection.user_pk == bob.key() && connection.unconfirmed_frames == 0)
                return true;
        return false;
    }));

    std::map<std::string, int> arrived;
    for (const StoredMessage& message : bob.chat_with(alice.key()))
        if (message.sender_key == alice.key())
            ++arrived[message.plaintext.value_or("")];
    EXPECT_EQ(arrived.size(), static_cast<std::size_t>(total));
    for (int i = 0; i < total; ++i)
        EXPECT_EQ(arrived["message " + std::to_string(i)], 1) << "message " << i;
    for (const std::int64_t id : sent_ids)
        EXPECT_TRUE(within_a_minute([&] {
            return alice.storage()->get_message(id).value().status == "sent";
        })) << id;
    // The route really failed: Bob came back through new connections more than once.
    EXPECT_GE(bob.events("server-disconnected").size(), 3u);
    EXPECT_GE(proxy.connections_accepted(), 6u);
}

}  // namespace
}  // namespace lumora
