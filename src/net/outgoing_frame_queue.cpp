/*
 * Carries frames through a bounded channel of optional strings, where an empty optional marks the
 * end, so next() returns nothing both for that mark and for a channel error.
 */
#include "net/outgoing_frame_queue.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace lumora {

OutgoingFrameQueue::OutgoingFrameQueue(boost::asio::any_io_executor executor)
    : channel_(std::move(executor), capacity) {}

OutgoingFrameQueue::Pushed OutgoingFrameQueue::push(std::string text) {
    if (channel_.try_send(boost::system::error_code{}, std::optional<std::string>(std::move(text))))
        return Pushed::queued;
    // try_send gives only false, so the channel's state tells a full queue from a closed one.
    return channel_.is_open() ? Pushed::queue_full : Pushed::writer_ended;
}

void OutgoingFrameQueue::finish() {
    // The end mark queues behind every frame; with no room left, close at once.
    if (!channel_.try_send(boost::system::error_code{}, std::optional<std::string>()))
        close();
}

void OutgoingFrameQueue::close() {
    channel_.close();
}

boost::asio::awaitable<std::optional<std::string>> OutgoingFrameQueue::next() {
    // as_tuple delivers a closed channel as an error value instead of an exception.
    auto [error, item] =
        co_await channel_.async_receive(boost::asio::as_tuple(boost::asio::use_awaitable));
    if (error)
        co_return std::nullopt;
    co_return item;
}

}  // namespace lumora
