/*
 * Fills the queue to its capacity and checks what further pushes answer, before and after closing;
 * the context never runs, so no writer drains the queue meanwhile.
 */
#include "net/outgoing_frame_queue.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

namespace lumora {
namespace {

using Pushed = OutgoingFrameQueue::Pushed;

TEST(OutgoingFrameQueue, TellsAFullQueueFromAnEndedWriter) {
    boost::asio::io_context context;
    OutgoingFrameQueue queue(context.get_executor());
    for (std::size_t i = 0; i < OutgoingFrameQueue::capacity; ++i)
        ASSERT_EQ(queue.push("frame"), Pushed::queued) << i;
    EXPECT_EQ(queue.push("one too many"), Pushed::queue_full);
    queue.close();
    EXPECT_EQ(queue.push("after the end"), Pushed::writer_ended);
}

}  // namespace
}  // namespace lumora
