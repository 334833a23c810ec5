/*
 * Keeps peer connections and local previews by id, each bound to the window that made it, and
 * finds the pictures behind a stream path. One mutex guards both maps, but devices are opened and
 * connections closed outside it: an entry is moved out under the lock and closed afterwards,
 * because closing waits for threads whose callbacks may want the same lock. Those callbacks hold
 * the engine weakly and carry the peer's id, so one that arrives late finds no engine or no entry
 * and does nothing to the maps.
 */
#include "media/media_engine.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <boost/asio/post.hpp>

#include "common/error.hpp"
#include "common/hex.hpp"
#include "config/app_scheme.hpp"

namespace lumora::media {
namespace {

// Must match the prefix the page streams are registered under; `open_video` gets its path without
// it.
constexpr std::string_view video_route = "media/";
// Cannot clash with a connection's path, which starts with 32 hex digits.
constexpr std::string_view local_route = "local/";

// Ids of connections and of previews alike.
std::string new_peer_id() {
    // Sixteen random bytes give 32 hex digits. A repeat is so unlikely that the maps are filled
    // without checking for one.
    std::array<std::uint8_t, 16> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    return hex_encode(bytes);
}

}  // namespace

MediaEngine::MediaEngine(std::shared_ptr<LocalCapture> capture, EventSink events,
                         boost::asio::any_io_executor closer)
    : capture_(std::move(capture)), events_(std::move(events)), closer_(std::move(closer)) {}

// No lock: the last shared reference is gone, so the callbacks' weak ones no longer lead here. The
// previews' holds go with the members.
MediaEngine::~MediaEngine() {
    std::vector<std::shared_ptr<PeerConnection>> connections;
    for (auto& [id, peer] : peers_)
        connections.push_back(std::move(peer.connection));
    peers_.clear();
    close_taken(std::move(connections));
}

std::string MediaEngine::create_peer(const std::string& window_label,
                                     std::vector<std::string> stun_servers) {
    // Made before the connection, since its event callbacks carry the id from the start.
    const std::string id = new_peer_id();
    auto connection = std::make_shared<PeerConnection>(
        PeerConnectionConfig{std::move(stun_servers), capture_}, events_of(id));
    std::lock_guard lock(mutex_);
    peers_.emplace(id, Peer{window_label, std::move(connection), {}});
    return id;
}

// Another window's id gives the same error as an unknown one, so the page cannot tell the two
// apart.
std::shared_ptr<PeerConnection> MediaEngine::peer(const std::string& window_label,
                                                  const std::string& id) {
    std::lock_guard lock(mutex_);
    auto found = peers_.find(id);
    if (found == peers_.end() || found->second.window_label != window_label)
        throw Error("media: no such peer connection");
    return found->second.connection;
}

// Whoever takes the entry out of the map closes the connection, so it is closed from here or from
// `peer_gone`, not from both. An unknown id is passed over.
void MediaEngine::close_peer(const std::string& window_label, const std::string& id) {
    std::shared_ptr<PeerConnection> connection;
    {
        std::lock_guard lock(mutex_);
        auto found = peers_.find(id);
        if (found == peers_.end() || found->second.window_label != window_label)
            return;
        connection = std::move(found->second.connection);
        peers_.erase(found);
    }
    close_taken({std::move(connection)});
}

void MediaEngine::close_window(const std::string& window_label) {
    std::vector<std::shared_ptr<PeerConnection>> connections;
    std::vector<std::unique_ptr<CaptureTap>> holds;
    {
        std::lock_guard lock(mutex_);
        // The predicate moves each connection out before its entry is erased, so no connection is
        // destroyed under the lock.
        std::erase_if(peers_, [&](auto& entry) {
            if (entry.second.window_label != window_label)
                return false;
            connections.push_back(std::move(entry.second.connection));
            return true;
        });
        for (auto preview = previews_.begin(); preview != previews_.end();) {
            if (preview->second.window_label != window_label) {
                ++preview;
                continue;
            }
            holds.push_back(std::move(preview->second.hold));
            preview = previews_.erase(preview);
        }
    }
    close_taken(std::move(connections));
    holds.clear();  // a device no one else sends closes, outside the lock
}

std::string MediaEngine::open_preview(const std::string& window_label, CaptureDevice device) {
    // Counts one window's previews, whatever their device. The caller must hold the lock.
    const auto held_by_window = [&] {
        return static_cast<std::size_t>(std::count_if(
            previews_.begin(), previews_.end(),
            [&](const auto& entry) { return entry.second.window_label == window_label; }));
    };
    {
        std::lock_guard lock(mutex_);
        // Checked early so that a window at its limit does not start a device for nothing.
        if (held_by_window() >= max_previews_per_window)
            throw Error("media: too many previews open");
    }
    // Opened outside the lock: a device may take a moment to start. A hold
    // refused after all is let go after the lock (declared before it).
    auto hold = capture_->hold(device);
    const std::string id = new_peer_id();
    std::lock_guard lock(mutex_);
    // Checked again, because the lock was free while the device opened. With one place left, two
    // calls can both pass the first test; the one that gets here second is refused, and its hold
    // lets the device go.
    if (held_by_window() >= max_previews_per_window)
        throw Error("media: too many previews open");
    previews_.emplace(id, Preview{window_label, std::move(hold)});
    return id;
}

void MediaEngine::close_preview(const std::string& window_label, const std::string& id) {
    std::unique_ptr<CaptureTap> hold;
    {
        std::lock_guard lock(mutex_);
        auto found = previews_.find(id);
        if (found == previews_.end() || found->second.window_label != window_label)
            return;
        hold = std::move(found->second.hold);
        previews_.erase(found);
    }
    // Let go here, outside the lock: closing the device waits for its threads.
}

// Expects connections already taken out of the map and the lock released.
void MediaEngine::close_taken(std::vector<std::shared_ptr<PeerConnection>> connections) {
    for (auto& connection : connections) {
        if (connection)
            connection->close();
    }
}

// Takes two kinds of path: "local/camera" for a device's own preview, and a connection's id, a
// slash and a track id for received video. Unknown names, closed devices and the microphone, which
// has no pictures, all give nothing.
std::optional<PageStream> MediaEngine::open_video(const std::string& path) {
    if (path.starts_with(local_route)) {
        auto device = capture_device_named(std::string_view(path).substr(local_route.size()));
        auto frames = device ? capture_->preview(*device) : nullptr;
        if (!frames)
            return std::nullopt;
        return PageStream{frames->open_reader(), std::string(VideoFrames::content_type)};
    }
    // Split at the first slash only, so a track id may contain more: "ab12/video/0" is the track
    // "video/0" of "ab12".
    const auto slash = path.find('/');
    if (slash == std::string::npos)
        return std::nullopt;
    std::shared_ptr<VideoFrames> frames;
    {
        std::lock_guard lock(mutex_);
        auto peer = peers_.find(path.substr(0, slash));
        if (peer == peers_.end())
            return std::nullopt;
        auto video = peer->second.videos.find(path.substr(slash + 1));
        if (video == peer->second.videos.end())
            return std::nullopt;
        // A share of the frames is taken, so the reader can be opened after the lock even if the
        // peer closes in between.
        frames = video->second;
    }
    return PageStream{frames->open_reader(), std::string(VideoFrames::content_type)};
}

// Only builds the address, ending for the camera in "media/local/camera"; the device need not be
// open.
std::string MediaEngine::preview_url(CaptureDevice device) {
    return app_page_url(std::string(video_route) + std::string(local_route) +
                        std::string(name_of(device)));
}

std::size_t MediaEngine::peer_count() {
    std::lock_guard lock(mutex_);
    return peers_.size();
}

// The engine must already be owned by a shared_ptr, or the weak reference would be empty and every
// event lost.
PeerConnectionEvents MediaEngine::events_of(const std::string& id) {
    // The connection may outlive a call into the engine by a callback already
    // running; the engine is reached through a weak reference.
    std::weak_ptr<MediaEngine> weak = weak_from_this();
    PeerConnectionEvents events;
    events.ice_candidate = [weak, id](const IceCandidate& candidate) {
        if (auto engine = weak.lock())
            engine->events_(events::media_ice_candidate,
                            {{"peerId", id}, {"candidate", encode(candidate)}});
    };
    events.remote_track = [weak, id](const RemoteTrack& track) {
        auto engine = weak.lock();
        if (!engine)
            return;
        nlohmann::json payload{
            {"peerId", id}, {"trackId", track.id}, {"kind", std::string(name_of(track.kind))}};
        if (track.video) {
            {
                // Stored before the page hears of the track, so a request for its URL made at once
                // finds it. If the peer was closed meanwhile, the event is dropped. A track with a
                // known id replaces the earlier one.
                std::lock_guard lock(engine->mutex_);
                auto peer = engine->peers_.find(id);
                if (peer == engine->peers_.end())
                    return;
                peer->second.videos[track.id] = track.video;
            }
            // Only video gets a URL; an audio track is announced without one.
            payload["streamUrl"] = app_page_url(std::string(video_route) + id + "/" + track.id);
        }
        engine->events_(events::media_track, std::move(payload));
    };
    events.connection_state = [weak, id](std::string_view state) {
        if (auto engine = weak.lock())
            engine->events_(events::media_connection_state,
                            {{"peerId", id}, {"state", std::string(state)}});
    };
    events.peer_gone = [weak, id] {
        auto engine = weak.lock();
        if (!engine)
            return;
        // Posted, as closing waits for the pipeline's threads and this callback may be running on
        // one of them.
        boost::asio::post(engine->closer_, [weak, id] {
            auto engine = weak.lock();
            if (!engine)
                return;
            std::shared_ptr<PeerConnection> connection;
            {
                // If the page closed the peer first, the entry is gone and this task sends no
                // "closed" event.
                std::lock_guard lock(engine->mutex_);
                auto found = engine->peers_.find(id);
                if (found == engine->peers_.end())
                    return;
                connection = std::move(found->second.connection);
                engine->peers_.erase(found);
            }
            // Closed before the event goes out, so the connection has stopped by the time the page
            // is told.
            connection->close();
            engine->events_(events::media_connection_state, {{"peerId", id}, {"state", "closed"}});
        });
    };
    return events;
}

}  // namespace lumora::media
