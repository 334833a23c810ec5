#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/event_names.hpp"
#include "app/shell.hpp"
#include "media/peer_connection.hpp"

namespace lumora::media {

// The page's peer connections, each owned by the window whose page made it. A
// page reaches only its own; everything a page made is closed when the page goes
// away, and a connection whose peer vanished is closed by the engine itself, so
// no device stays open after a call. Every connection sends the one capture.
class MediaEngine : public std::enable_shared_from_this<MediaEngine> {
  public:
    using EventSink = std::function<void(EventName event, nlohmann::json payload)>;

    // `closer` runs the closes the engine starts itself: never on GStreamer's
    // threads, which a close waits for.
    MediaEngine(std::shared_ptr<LocalCapture> capture, EventSink events,
                boost::asio::any_io_executor closer);
    MediaEngine(const MediaEngine&) = delete;
    MediaEngine& operator=(const MediaEngine&) = delete;
    ~MediaEngine();

    // A new connection for the window's page; its id, unguessable.
    std::string create_peer(const std::string& window_label, std::vector<std::string> stun_servers);
    // The window's connection of that id; throws lumora::Error for any other.
    std::shared_ptr<PeerConnection> peer(const std::string& window_label, const std::string& id);
    // Closes the window's connection of that id; nothing when there is none.
    void close_peer(const std::string& window_label, const std::string& id);
    // Closes every connection and hold of the window (its page went away).
    void close_window(const std::string& window_label);

    // Keeps the device open for the user's own view in the window's page, also
    // while no connection sends it (alone in a meeting); answers the hold's id,
    // unguessable. Throws lumora::Error when it cannot be opened or the window
    // holds `max_previews_per_window` already.
    std::string open_preview(const std::string& window_label, CaptureDevice device);
    // Lets the window's hold of that id go; nothing when there is none.
    void close_preview(const std::string& window_label, const std::string& id);
    static constexpr std::size_t max_previews_per_window = 8;

    // A reader of the next picture of the remote video "<peer id>/<track id>",
    // or of the user's own open camera or screen, "local/<device>"; nothing when
    // there is none.
    std::optional<PageStream> open_video(const std::string& path);
    // Where the page reads the pictures of the user's own camera or screen.
    static std::string preview_url(CaptureDevice device);

    LocalCapture& capture() { return *capture_; }
    std::size_t peer_count();

  private:
    struct Peer {
        std::string window_label;
        std::shared_ptr<PeerConnection> connection;
        std::map<std::string, std::shared_ptr<VideoFrames>> videos;  // by track id
    };

    PeerConnectionEvents events_of(const std::string& id);
    // Closes outside the lock: a close waits for the connection's threads, whose
    // callbacks take the lock.
    void close_taken(std::vector<std::shared_ptr<PeerConnection>> connections);

    struct Preview {
        std::string window_label;
        std::unique_ptr<CaptureTap> hold;
    };

    std::shared_ptr<LocalCapture> capture_;
    EventSink events_;
    boost::asio::any_io_executor closer_;
    std::mutex mutex_;
    std::map<std::string, Peer> peers_;
    std::map<std::string, Preview> previews_;  // by id
};

}  // namespace lumora::media
