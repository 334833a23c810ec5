#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "connection.hpp"
#include "devserver/dev_server.hpp"

namespace lumora::devserver {

// Who is connected, and the frames kept for users who are not. Used under the service's lock.
//
// With acknowledgement on (the sockets are pinged), a relayed frame the receiver recognises
// as a repeat (sealed messages, contact requests and acceptances, pin and poll states) stays
// with the socket it was written to until a pong answers a ping written after it: the client
// handles each frame before it reads the next, so the pong shows that all before it were
// handled. When the socket closes first, those frames go back to the front of the user's store
// for the next socket. Frames a repeat would show twice (stickers, nudges) and the live
// signals (typing, presence, calls) are never sent twice.
//
// A socket holds at most `unconfirmed_window` such frames unconfirmed; what comes beyond waits
// with the socket, in order, and a ping follows the frame that fills the window. So a long
// backlog goes out a window at a time, each confirmed as soon as the client has handled it: a
// client still working through frames written long before the next interval ping would miss
// that ping, be dropped and get the whole backlog again, without end.
class Relay {
  public:
    Relay(bool acknowledged, std::size_t frame_limit)
        : acknowledged_(acknowledged), frame_limit_(frame_limit) {}

    // Whether the client can read the frame; a larger one is never sent.
    bool fits(const std::string& frame_text) const { return frame_text.size() <= frame_limit_; }

    // True when this is the user's first live connection (the user just came online).
    bool attach(std::shared_ptr<Connection> connection);
    // True when that was the user's last live connection (the user just went offline).
    bool detach(const Connection& connection);

    bool online(const std::string& user_pk) const;

    // Sends to every live connection of the user, or keeps the frame until the user connects.
    void deliver(const std::string& user_pk, std::string_view type, const nlohmann::json& payload);
    // Sends to the user's live connections; dropped when the user is offline (typing, calls).
    void send_live(const std::string& user_pk, std::string_view type,
                   const nlohmann::json& payload);

    // Writes the frames kept for the socket's user to it, oldest first.
    void hand_over_kept(const Connection& connection);
    // Whether any frame is kept for the user or waits for a socket of the user to confirm it.
    bool holds_frames_for(const std::string& user_pk) const;

    // The data of the next ping to write to the socket: it marks the frames written so far.
    std::string mark_ping(const Connection& connection);
    // A pong with the data of a marked ping confirms the frames written before that ping.
    void confirm(const Connection& connection, std::string_view pong_data);
    // Frames for the socket not yet confirmed: written and unanswered, or waiting for room.
    std::size_t unconfirmed(const Connection& connection) const;

    std::vector<std::shared_ptr<Connection>> connections() const;
    void clear() { live_.clear(); }

  private:
    struct KeptFrame {
        std::string text;
        bool repeatable = false;  // the receiver recognises it when it comes again
    };
    struct SentFrame {
        std::uint64_t sequence = 0;
        std::string text;
    };
    struct Live {
        std::shared_ptr<Connection> connection;
        std::uint64_t written = 0;  // sequence of the last repeatable frame written
        std::deque<SentFrame> unconfirmed;
        std::deque<std::uint64_t> pings;  // marks of the pings not yet answered
        std::deque<KeptFrame> waiting;    // for the window, in order
    };

    // In order behind the frames waiting for the window.
    void write_in_turn(Live& live, KeptFrame frame, bool backlog);
    void write_now(Live& live, const KeptFrame& frame, bool backlog);
    void write_waiting(Live& live);
    std::string mark(Live& live);

    bool acknowledged_;
    std::size_t frame_limit_;
    std::map<std::uint64_t, Live> live_;
    std::map<std::string, std::deque<KeptFrame>> kept_;
};

}  // namespace lumora::devserver
