/*
 * Checks what ServerClient::ws_send logs when a frame can't be queued. A session, a chain and a
 * queue attached to that chain come first; the queue is then filled, overfilled and closed.
 */
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "common/log.hpp"
#include "net/outgoing_frame_queue.hpp"
#include "server/server_client.hpp"
#include "support/log_capture.hpp"

namespace lumora {
namespace {

using nlohmann::json;

TEST(WsSend, AFrameDroppedByAFullQueueIsLoggedByItsTypeAlone) {
    testing::LogCapture logs({log::server()});
    boost::asio::io_context writer_context;  // never run: the writer is stuck
    auto queue = std::make_shared<OutgoingFrameQueue>(writer_context.get_executor());
    ServerClient client;
    client.set_session("token", "account");
    const auto chain = client.start_chain("token", [] {});
    ASSERT_TRUE(chain);
    ASSERT_TRUE(client.attach_chain_connection(*chain, nullptr, queue, [] {}));
    for (std::size_t i = 0; i < OutgoingFrameQueue::capacity; ++i)
        client.ws_send("typing", json{{"is_typing", true}});
    // Exactly `capacity` frames fit without a word, so the next one is the first to be dropped.
    EXPECT_TRUE(logs.records().empty());

    // The payload must not reach the log. The messages are compared whole, so any part of it would
    // fail the test.
    client.ws_send("call_invite", json{{"sdp", "offer-with-secrets"}});
    client.ws_send("typing", json{{"is_typing", false}});
    EXPECT_EQ(
        logs.messages(log::server()->name()),
        (std::vector<std::string>{"Server WS frame dropped, the send queue is full: call_invite",
                                  "Server WS frame dropped, the send queue is full: typing"}));

    // A writer that has ended drops frames unsaid, as without any connection.
    queue->close();
    client.ws_send("typing", json{{"is_typing", true}});
    // Still the two records from the full queue; the frame sent after close() added none.
    EXPECT_EQ(logs.records().size(), 2u);
}

}  // namespace
}  // namespace lumora
