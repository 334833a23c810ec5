#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>

#include "client_instance.hpp"
#include "support/eventually.hpp"
#include "support/full_disk.hpp"
#include "support/service_login.hpp"

namespace lumora {
namespace {

using namespace std::chrono_literals;
using testing::ClientInstance;
using testing::eventually;
using testing::within_a_minute;

std::size_t stored_from(ClientInstance& receiver, const std::string& sender) {
    auto storage = receiver.storage();
    const auto chat = storage->find_direct_chat(sender);
    return chat ? testing::count_from(storage->list_messages(*chat, -1), sender) : 0;
}

// Bob's disk is full while Alice writes: nothing is lost, nothing is stored twice,
// and Bob is told once. His program ends each connection on a message it cannot
// store, before its pong confirms it, so the service keeps the messages and hands
// them over again until they can be written.
TEST(UnstoredMessages, ArriveOnceTheDiskHasRoomAgain) {
    devserver::DevServerOptions service_options = testing::quiet_service_options();
    service_options.ping_interval = 1s;  // what no pong confirmed, the service keeps
    devserver::DevServer service(service_options);
    ClientInstance alice(service, "alice");
    ClientInstance bob(service, "bob");
    testing::TimePassesAtOnce bobs_waits(bob.clock());
    ASSERT_TRUE(eventually([&] { return alice.connected() && bob.connected(); }));
    alice.result("send_contact_request", {{"recipientPk", bob.key()}});
    ASSERT_TRUE(eventually([&] { return bob.events("contact-request").size() == 1; }));
    bob.result("accept_contact_request", {{"publicKey", alice.key()}, {"nickname", "Alice"}});
    ASSERT_TRUE(eventually([&] { return alice.storage()->is_known_unblocked_contact(bob.key()); }));

    testing::fill_disk(*bob.storage());
    constexpr int total = 8;
    const std::string padding(6'000, '.');  // each text needs pages of its own
    for (int i = 0; i < total; ++i)
        alice.result("send_message",
                     {{"recipientPk", bob.key()}, {"text", std::to_string(i) + padding}});
    // Each hand-over ends Bob's connection; he comes back and is refused again.
    ASSERT_TRUE(within_a_minute([&] { return bob.events("server-disconnected").size() >= 3; }));
    EXPECT_EQ(stored_from(bob, alice.key()), 0u);
    EXPECT_TRUE(bob.events("new-message").empty());

    testing::free_disk(*bob.storage());
    ASSERT_TRUE(within_a_minute([&] { return stored_from(bob, alice.key()) >= total; }));
    ASSERT_TRUE(within_a_minute([&] {
        for (const auto& connection : service.connections())
            if (connection.user_pk == bob.key() && connection.unconfirmed_frames == 0)
                return bob.connected();
        return false;
    }));
    std::map<std::string, int> arrived;
    auto storage = bob.storage();
    for (const StoredMessage& message :
         storage->list_messages(*storage->find_direct_chat(alice.key()), -1))
        ++arrived[message.plaintext.value_or("")];
    EXPECT_EQ(arrived.size(), static_cast<std::size_t>(total));
    for (int i = 0; i < total; ++i)
        EXPECT_EQ(arrived[std::to_string(i) + padding], 1) << i;
    const auto alerts = bob.alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("Освободите место на диске"), std::string::npos) << alerts[0];
}

}  // namespace
}  // namespace lumora
