#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <optional>
#include <string>

namespace lumora {

// The queue between ws_send (any thread) and the one writer task of a connection.
// Queuing never waits: a full queue drops the frame. `finish` lets the writer send
// what was queued before it and then end.
class OutgoingFrameQueue {
  public:
    static constexpr std::size_t capacity = 4096;

    enum class Pushed { queued, queue_full, writer_ended };

    explicit OutgoingFrameQueue(boost::asio::any_io_executor executor);

    // Whether the frame was queued, or why it was dropped.
    Pushed push(std::string text);
    void finish();
    // Ends the writer at once; frames still queued are dropped.
    void close();
    // The next frame; nothing once the queue is finished or closed.
    boost::asio::awaitable<std::optional<std::string>> next();

  private:
    using Channel = boost::asio::experimental::concurrent_channel<void(boost::system::error_code,
                                                                       std::optional<std::string>)>;
    Channel channel_;
};

}  // namespace lumora
