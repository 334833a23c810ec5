#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "media/local_capture.hpp"
#include "media/signalling_records.hpp"
#include "media/video_frames.hpp"

namespace lumora::media {

struct PeerConnectionConfig {
    std::vector<std::string> stun_servers;  // "stun://host:port"; webrtcbin uses the first
    std::shared_ptr<LocalCapture> capture;  // the devices, shared by every connection
};

struct LocalTrack {
    std::string id;
    TrackKind kind;
    CaptureDevice device;  // what it sends now
};

struct RemoteTrack {
    std::string id;
    TrackKind kind;
    // The decoded pictures, one JPEG file per reader; audio plays through the
    // desktop's sink.
    std::shared_ptr<VideoFrames> video;
};

// What reaches the owner, on GStreamer's threads. A callback must not call
// close() itself (close waits for those threads): it hands that to another thread.
struct PeerConnectionEvents {
    std::function<void(const IceCandidate&)> ice_candidate;
    std::function<void(const RemoteTrack&)> remote_track;
    // RTCPeerConnectionState's names: "new", "connecting", "connected",
    // "disconnected", "failed", "closed".
    std::function<void(std::string_view state)> connection_state;
    // The peer said goodbye, stopped sending, or could no longer be reached.
    std::function<void()> peer_gone;
};

// What arrived from the peer so far, decoded.
struct ReceivedMedia {
    double audio_peak_db = -200;  // loudest 100 ms so far, dBFS
    std::uint64_t audio_level_reports = 0;
    std::uint64_t video_frames = 0;
    int video_width = 0, video_height = 0;
};

// One WebRTC peer connection on a GStreamer webrtcbin pipeline: Opus audio and
// VP8 video, ICE over libnice with the configured STUN server, DTLS-SRTP. Every
// method may be called from any thread but a GStreamer one; media flows on
// GStreamer's own threads. A connection taps the shared capture in
// add_local_tracks and lets go of it in close (or the destructor).
class PeerConnection {
  public:
    using DescriptionDone =
        std::function<void(std::optional<std::string> error, SessionDescription description)>;
    using Done = std::function<void(std::optional<std::string> error)>;

    // Throws lumora::Error when a GStreamer element is missing.
    PeerConnection(PeerConnectionConfig config, PeerConnectionEvents events);
    PeerConnection(const PeerConnection&) = delete;
    PeerConnection& operator=(const PeerConnection&) = delete;
    ~PeerConnection();

    // Sends the microphone and the camera, as chosen, opening them unless
    // another connection has; a kind already sent is not added twice. Throws
    // lumora::Error when a device cannot be opened.
    std::vector<LocalTrack> add_local_tracks(bool audio, bool video);
    // Sends `device` (the camera or the screen) as the video track, without
    // renegotiating; nothing when no video is sent. Throws lumora::Error when the
    // device cannot be opened (the track then sends what it sent).
    std::optional<LocalTrack> set_video_source(CaptureDevice device);
    // A disabled track sends silence or a black picture (MediaStreamTrack.enabled).
    void set_track_enabled(TrackKind kind, bool enabled);

    // `done` runs once, on a GStreamer thread.
    void create_offer(DescriptionDone done);
    void create_answer(DescriptionDone done);
    void set_local_description(const SessionDescription& description, Done done);
    void set_remote_description(const SessionDescription& description, Done done);
    // An empty candidate (the end of the peer's candidates) is taken and ignored.
    // Throws lumora::Error for a position outside the remote description.
    void add_ice_candidate(const IceCandidate& candidate);

    // Stops every track, lets go of the devices and leaves the pipeline;
    // idempotent. Events stop before it returns.
    void close();

    ReceivedMedia received() const;

    // The pipeline and its state, shared with webrtcbin's pending answers.
    struct Impl;

  private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace lumora::media
