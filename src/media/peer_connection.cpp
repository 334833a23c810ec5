/*
 * Runs one WebRTC connection as a GStreamer pipeline around webrtcbin. Local tracks go from a
 * capture tap through an encoding bin into webrtcbin; remote pads go through decodebin to an audio
 * sink or, as JPEG pictures, to stream readers. Descriptions are requested by signal and answered
 * through promises, on whichever thread settles them. The public class forwards to a shared Impl,
 * whose mutex guards tracks, media ids and tallies and is released before an owner's callback
 * runs. Closing joins the threads that run such callbacks, so it has to be started from another
 * thread.
 */
#include "media/peer_connection.hpp"

#include <gst/app/gstappsink.h>
#include <gst/sdp/sdp.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/glib_handles.hpp"
#include "common/error.hpp"
#include "common/log.hpp"
#include "media/gst_handles.hpp"
#include "media/gstreamer_init.hpp"

namespace lumora::media {
namespace {

ElementPtr make_element(const char* factory) {
    GstElement* element = gst_element_factory_make(factory, nullptr);
    if (element == nullptr)
        throw Error(std::string("media: no GStreamer element ") + factory);
    // The factory returns a floating reference. Sinking it gives the handle a reference of its
    // own, so a later gst_bin_add takes a second one instead of adopting this one.
    return ElementPtr(GST_ELEMENT(gst_object_ref_sink(element)));
}

// A bin from a launch line with its one unlinked pad ghosted.
ElementPtr parse_bin(const std::string& description) {
    GErrorSlot error;
    GstElement* bin = gst_parse_bin_from_description(description.c_str(), TRUE, error.out());
    if (bin == nullptr || error)
        throw Error("media: " + error.message());
    return ElementPtr(GST_ELEMENT(gst_object_ref_sink(bin)));
}

// A link's own encoding of a shared capture, fed by the capture's tap. The
// queue drops the oldest buffer when the encoder falls behind.
std::string send_line(TrackKind kind) {
    // max-bytes=0 lifts the byte limit, so four buffers bound the queue whatever the picture size.
    // The names are a contract with other methods: tap_into looks up "feed" and enable looks up
    // "gate", so renaming either here breaks them.
    const std::string feed =
        "appsrc name=feed is-live=true format=time max-bytes=0 max-buffers=4"
        " leaky-type=downstream";
    if (kind == TrackKind::audio)
        return feed +
               " ! audioconvert ! audioresample ! volume name=gate ! opusenc ! rtpopuspay pt=111";
    // Real-time VP8: no look-ahead, a key frame every two seconds. The picture
    // keeps the device's size (the camera's 640x480, the screen's own). One
    // thread: libvpx's threads wait for each other spinning, which cost a 640x480
    // call 0.2 cores a side more than the encoding itself.
    return feed +
           " ! videoconvert ! videobalance name=gate"
           " ! vp8enc deadline=1 cpu-used=8 lag-in-frames=0 end-usage=cbr target-bitrate=1000000"
           " keyframe-max-dist=60 error-resilient=partitions threads=1"
           " ! rtpvp8pay pt=96 picture-id-mode=15-bit";
}

// The payload numbers here and in vp8_caps must agree with the pt values in send_line, 111 for
// Opus and 96 for VP8: add_tracks announces these caps while the payloaders stamp the packets.
constexpr const char* opus_caps =
    "application/x-rtp,media=audio,encoding-name=OPUS,payload=111,clock-rate=48000";
constexpr const char* vp8_caps =
    "application/x-rtp,media=video,encoding-name=VP8,payload=96,clock-rate=90000";

// The receiving half of a track, from decoded media to its sink. Audio passes a level element that
// posts a report every 100 ms, which note_level tallies. The test source swaps the sound device
// for a fakesink that still keeps to the clock, so playback is paced the same way without
// hardware.
std::string playback_line(TrackKind kind, CaptureSource source) {
    if (kind == TrackKind::audio) {
        const char* sink = source == CaptureSource::test ? "fakesink sync=true" : "autoaudiosink";
        return std::string(
                   "queue ! audioconvert ! audioresample"
                   " ! level interval=100000000 post-messages=true ! ") +
               sink;
    }
    // sync=false hands each picture over as soon as it is encoded, and the sink holds at most two,
    // dropping the oldest when on_video_frame falls behind. The name "frames" is how
    // on_decoded_pad finds the sink.
    return "queue ! videoconvert ! jpegenc quality=85"
           " ! appsink name=frames sync=false max-buffers=2 drop=true";
}

std::string_view state_name(GstWebRTCPeerConnectionState state) {
    switch (state) {
        case GST_WEBRTC_PEER_CONNECTION_STATE_NEW:
            return "new";
        case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING:
            return "connecting";
        case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED:
            return "connected";
        case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED:
            return "disconnected";
        case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED:
            return "failed";
        case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED:
            return "closed";
    }
    // Reached only for a value outside the enumeration above.
    return "new";
}

// The media ids of a description, by m-line index.
std::vector<std::string> media_ids(const GstSDPMessage* sdp) {
    std::vector<std::string> ids;
    for (guint i = 0; i < gst_sdp_message_medias_len(sdp); ++i) {
        const char* mid = gst_sdp_media_get_attribute_val(gst_sdp_message_get_media(sdp, i), "mid");
        // A section without a mid still takes a slot, so positions keep matching m-line indexes:
        // sections with mid "0", none and "2" give {"0", "", "2"}.
        ids.emplace_back(mid != nullptr ? mid : "");
    }
    return ids;
}

struct SdpMessageFree {
    void operator()(GstSDPMessage* sdp) const { gst_sdp_message_free(sdp); }
};
using SdpMessagePtr = std::unique_ptr<GstSDPMessage, SdpMessageFree>;

// Turns text into an owned message and refuses one without any m-line, so callers can rely on at
// least one media section. The pointer is owned before the check, so a refused message is freed by
// the throw.
SdpMessagePtr parse_sdp(const std::string& text) {
    GstSDPMessage* sdp = nullptr;
    gst_sdp_message_new_from_text(text.c_str(), &sdp);
    SdpMessagePtr owned(sdp);
    if (!owned || gst_sdp_message_medias_len(sdp) == 0)
        throw Error("media: the session description has no media");
    return owned;
}

// The error a webrtcbin promise was answered with, if any.
std::optional<std::string> promise_error(GstPromise* promise) {
    // The callers run from the promise's change callback, when it is already settled, so this wait
    // returns at once. Any result but a reply means webrtcbin dropped the request, which is
    // reported as a closed connection.
    if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED)
        return "media: the peer connection was closed";
    const GstStructure* reply = gst_promise_get_reply(promise);
    // Setting a description may be answered with no reply structure at all, and that counts as
    // success.
    if (reply == nullptr || !gst_structure_has_field(reply, "error"))
        return std::nullopt;
    GErrorSlot error;
    gst_structure_get(reply, "error", G_TYPE_ERROR, error.out(), nullptr);
    return "media: " + error.message();
}

// An owner's callback, from a GStreamer thread: nothing it throws may unwind
// into GStreamer's C frames.
template <class Callback, class... Args>
void tell(const Callback& callback, Args&&... args) {
    if (!callback)
        return;
    try {
        callback(std::forward<Args>(args)...);
    } catch (const std::exception& e) {
        log::lib()->error("media: an event handler failed: {}", e.what());
    }
}

}  // namespace

// The state behind a PeerConnection, shared with each pending promise so that it outlives a late
// answer. GStreamer's signals and probes hold it as a raw pointer instead, so stop() has to end
// the streaming threads and disconnect the handlers before it can go. Two locks are kept apart:
// watch_mutex serves only the watchdog's sleep, while mutex guards the tracks and tallies.
struct PeerConnection::Impl {
    PeerConnectionConfig config;
    PeerConnectionEvents events;
    ElementPtr pipeline;
    GstElement* webrtc = nullptr;  // owned by the pipeline
    // Set once by stop() and never cleared. Callbacks test it through live() and return early
    // while a close is under way.
    std::atomic<bool> closed{false};

    // When the peer's last RTP packet arrived, in steady-clock nanoseconds; 0
    // until the first. A peer silent for `silence_limit` is gone: a disabled
    // track still sends (silence, a black picture), as the standard engine does.
    static constexpr std::chrono::seconds silence_limit{10};
    // Atomic because packet probes write it on streaming threads while the watchdog reads it on
    // its own, neither taking a lock.
    std::atomic<std::int64_t> last_heard{0};
    std::mutex watch_mutex;
    std::condition_variable watch_stop;
    bool watching = true;  // guarded by watch_mutex
    std::thread watchdog;

    // A local track: its encoding bin and the capture it taps.
    struct Sent {
        TrackKind kind;
        CaptureDevice device;
        ElementPtr bin;
        std::unique_ptr<CaptureTap> tap;
    };

    mutable std::mutex mutex;  // guards what follows
    // Media ids by m-line index, replaced whenever a description is applied. The local list gives
    // outgoing candidates their mid; the remote list turns an incoming candidate's mid into an
    // index.
    std::vector<std::string> local_mids, remote_mids;
    std::vector<Sent> local_tracks;
    std::vector<std::shared_ptr<VideoFrames>> remote_videos;
    // Counts audio and video together and never goes down, so track ids stay distinct within a
    // connection: sound arriving first and a picture second become "audio-remote-1" and
    // "video-remote-2".
    int remote_track_count = 0;
    ReceivedMedia received;

    bool live() const { return !closed.load(); }

    // Builds the pipeline and connects every handler before it goes to PLAYING, so no pad,
    // candidate or message is missed. It may throw half-way; the constructor then calls stop(),
    // which copes with whatever exists by then.
    void start() {
        initialise_gstreamer();
        pipeline = ElementPtr(GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new(nullptr))));
        ElementPtr element = make_element("webrtcbin");
        webrtc = element.get();
        g_object_set(webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
        // Only the first server of the list is used, as webrtcbin's stun-server property holds a
        // single one.
        if (!config.stun_servers.empty())
            g_object_set(webrtc, "stun-server", config.stun_servers.front().c_str(), nullptr);
        gst_bin_add(GST_BIN(pipeline.get()),
                    element.get());  // the pipeline takes its own reference
        g_signal_connect(webrtc, "on-ice-candidate", G_CALLBACK(on_ice_candidate), this);
        g_signal_connect(webrtc, "pad-added", G_CALLBACK(on_remote_pad), this);
        g_signal_connect(webrtc, "notify::connection-state", G_CALLBACK(on_state), this);
        if (GstElement* rtpbin = gst_bin_get_by_name(GST_BIN(webrtc), "rtpbin")) {
            // The swapped form passes the user data as the first argument, which lets on_peer_gone
            // take just that one parameter and ignore the session and source numbers these signals
            // carry.
            g_signal_connect_swapped(rtpbin, "on-bye-ssrc", G_CALLBACK(on_peer_gone), this);
            g_signal_connect_swapped(rtpbin, "on-timeout", G_CALLBACK(on_peer_gone), this);
            gst_object_unref(rtpbin);
        }
        BusPtr bus(gst_pipeline_get_bus(GST_PIPELINE(pipeline.get())));
        // A sync handler runs on the thread that posts the message, so the bus works without a
        // main loop.
        gst_bus_set_sync_handler(bus.get(), on_bus_message, this, nullptr);
        // The capture's buffers are restamped from its running time to this one's.
        LocalCapture::use_capture_clock(pipeline.get());
        if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
            throw Error("media: the peer connection could not start");
        // Started last, so a failed start leaves no thread behind; stop() tests joinable() for
        // that case.
        watchdog = std::thread([this] { watch_for_silence(); });
    }

    // Tears the connection down once; a repeated call returns at once, even while the first is
    // still working. The order matters: the watchdog ends first, then the capture feeds, then the
    // streaming threads, and only then are handlers and readers released. It must not run on the
    // watchdog or on a GStreamer streaming thread, because it joins both.
    void stop() {
        if (closed.exchange(true) || !pipeline)
            return;
        {
            std::lock_guard lock(watch_mutex);
            // Changed under the watchdog's lock, so the change cannot fall between its test of the
            // flag and its sleep, where the wake-up would be lost.
            watching = false;
        }
        watch_stop.notify_all();
        if (watchdog.joinable())
            watchdog.join();
        std::vector<Sent> sent;
        {
            std::lock_guard lock(mutex);
            // The tracks are taken out under the lock but released after it. The lock must also be
            // free for the change to NULL, since the threads it waits for may be inside a callback
            // that wants it.
            sent.swap(local_tracks);
        }
        sent.clear();  // no capture pushes into the pipeline after this
        // Joins every streaming thread: no callback runs after this.
        gst_element_set_state(pipeline.get(), GST_STATE_NULL);
        BusPtr bus(gst_pipeline_get_bus(GST_PIPELINE(pipeline.get())));
        gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
        g_signal_handlers_disconnect_by_data(webrtc, this);
        if (GstElement* rtpbin = gst_bin_get_by_name(GST_BIN(webrtc), "rtpbin")) {
            g_signal_handlers_disconnect_by_data(rtpbin, this);
            gst_object_unref(rtpbin);
        }
        std::vector<std::shared_ptr<VideoFrames>> videos;
        {
            std::lock_guard lock(mutex);
            videos.swap(remote_videos);
        }
        // No picture can be pushed any more, so each reader ends after the last data written to
        // it.
        for (auto& video : videos)
            video->close_readers();
        pipeline.reset();
        webrtc = nullptr;
    }

    // Adds the wanted kinds not yet sent and returns only the new ones: with audio already
    // running, a request for both returns just "video-local". A kind that fails is taken out of
    // the pipeline before the error is thrown, while a kind added earlier in the same call stays.
    std::vector<LocalTrack> add_tracks(bool audio, bool video) {
        std::vector<LocalTrack> added;
        std::lock_guard lock(mutex);
        if (!live())
            throw Error("media: the peer connection is closed");
        for (TrackKind kind : {TrackKind::audio, TrackKind::video}) {
            if ((kind == TrackKind::audio && !audio) || (kind == TrackKind::video && !video))
                continue;
            if (std::any_of(local_tracks.begin(), local_tracks.end(),
                            [kind](const Sent& sent) { return sent.kind == kind; }))
                continue;
            const CaptureDevice device =
                kind == TrackKind::audio ? CaptureDevice::microphone : CaptureDevice::camera;
            ElementPtr bin = parse_bin(send_line(kind));
            gst_bin_add(GST_BIN(pipeline.get()), bin.get());
            PadPtr source_pad(gst_element_get_static_pad(bin.get(), "src"));
            // Requesting the pad makes webrtcbin create the transceiver that the track is
            // described by in an offer. webrtcbin also emits pad-added for it, which on_remote_pad
            // filters out by direction.
            PadPtr sink_pad(gst_element_request_pad_simple(webrtc, "sink_%u"));
            if (sink_pad) {
                // The codec is fixed on the transceiver at once, so an offer made
                // before the first buffer already describes this track.
                GstWebRTCRTPTransceiver* transceiver = nullptr;
                g_object_get(sink_pad.get(), "transceiver", &transceiver, nullptr);
                if (transceiver != nullptr) {
                    CapsPtr codec(
                        gst_caps_from_string(kind == TrackKind::audio ? opus_caps : vp8_caps));
                    g_object_set(transceiver, "codec-preferences", codec.get(), nullptr);
                    gst_object_unref(transceiver);
                }
            }
            std::unique_ptr<CaptureTap> tap;
            std::string failure;
            // The steps build on each other: the pad must exist before it is linked, and the bin
            // is linked and brought to the pipeline's state before a tap starts feeding it. An
            // empty tap afterwards marks failure at any of them, with the reason in failure.
            if (!sink_pad || gst_pad_link(source_pad.get(), sink_pad.get()) != GST_PAD_LINK_OK ||
                !gst_element_sync_state_with_parent(bin.get())) {
                failure = "media: the " + std::string(name_of(kind)) + " track could not be sent";
            } else {
                try {
                    tap = tap_into(bin.get(), device);
                } catch (const Error& e) {
                    failure = e.what();
                }
            }
            if (!tap) {
                // GStreamer requires an element to be in the NULL state before its last reference
                // goes. The handle keeps the bin alive through its removal from the pipeline.
                gst_element_set_state(bin.get(), GST_STATE_NULL);
                gst_bin_remove(GST_BIN(pipeline.get()), bin.get());
                throw Error(failure);
            }
            // A fixed id is enough, because a connection sends at most one track of each kind.
            added.push_back(LocalTrack{std::string(name_of(kind)) + "-local", kind, device});
            local_tracks.push_back(Sent{kind, device, std::move(bin), std::move(tap)});
        }
        return added;
    }

    // Connects a capture device to the bin's appsrc. The pipeline goes along because the capture's
    // buffers are restamped to its running time, which relies on the shared clock set in start().
    std::unique_ptr<CaptureTap> tap_into(GstElement* bin, CaptureDevice device) {
        ElementPtr feed(gst_bin_get_by_name(GST_BIN(bin), "feed"));
        return config.capture->tap(device, feed.get(), pipeline.get());
    }

    // Changes which device feeds the video track by exchanging only the tap. The encoding bin
    // stays linked to the same webrtcbin pad, so the track keeps its place in the session. Without
    // a video track it returns nothing, and asking for the device already in use changes nothing.
    std::optional<LocalTrack> switch_video(CaptureDevice device) {
        if (kind_of(device) != TrackKind::video)
            throw Error("media: " + std::string(name_of(device)) + " is not a picture");
        std::lock_guard lock(mutex);
        if (!live())
            throw Error("media: the peer connection is closed");
        auto sent = std::find_if(local_tracks.begin(), local_tracks.end(),
                                 [](const Sent& s) { return s.kind == TrackKind::video; });
        if (sent == local_tracks.end())
            return std::nullopt;
        if (sent->device != device) {
            // One capture at a time feeds the track: the pictures of both
            // differ in size. A device the track let go of and no other link
            // sends is closed first, so it is not open twice.
            sent->tap.reset();
            try {
                sent->tap = tap_into(sent->bin.get(), device);
                // Recorded only once the new tap is open, so on failure the field still names the
                // old device, which the handler below opens again before passing the error on.
                sent->device = device;
            } catch (const Error&) {
                sent->tap = tap_into(sent->bin.get(), sent->device);
                throw;
            }
        }
        return LocalTrack{"video-local", TrackKind::video, sent->device};
    }

    // Silences or blanks a track inside its encoding bin rather than stopping it, so packets keep
    // flowing and the peer does not take the quiet for a lost connection. It acts on tracks that
    // exist now; a kind that is not being sent is left alone, and the setting is not remembered
    // for it.
    void enable(TrackKind kind, bool enabled) {
        std::lock_guard lock(mutex);
        for (const Sent& sent : local_tracks) {
            if (sent.kind != kind)
                continue;
            if (GstElement* gate = gst_bin_get_by_name(GST_BIN(sent.bin.get()), "gate")) {
                if (kind == TrackKind::audio)
                    g_object_set(gate, "mute", !enabled, nullptr);
                else  // black: no brightness, no contrast, no colour
                    g_object_set(gate, "brightness", enabled ? 0.0 : -1.0, "contrast",
                                 enabled ? 1.0 : 0.0, "saturation", enabled ? 1.0 : 0.0, nullptr);
                gst_object_unref(gate);
            }
        }
    }

    // --- from GStreamer's threads ---

    static void on_ice_candidate(GstElement*, guint mline_index, gchar* text, gpointer data) {
        auto& self = *static_cast<Impl*>(data);
        if (!self.live())
            return;
        IceCandidate candidate{text, std::nullopt, mline_index};
        {
            std::lock_guard lock(self.mutex);
            // apply_description stores the ids before webrtcbin sees the description, so
            // candidates gathered from it find theirs. An index past the list goes out without a
            // mid and is identified by its index alone.
            if (mline_index < self.local_mids.size())
                candidate.sdp_mid = self.local_mids[mline_index];
        }
        // The lock is released by now, so the handler may call methods of this connection that
        // take it.
        tell(self.events.ice_candidate, candidate);
    }

    static void on_state(GstElement* webrtc, GParamSpec*, gpointer data) {
        auto& self = *static_cast<Impl*>(data);
        GstWebRTCPeerConnectionState state = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
        g_object_get(webrtc, "connection-state", &state, nullptr);
        if (!self.live())
            return;
        tell(self.events.connection_state, state_name(state));
        // A failed connection is reported twice over, as a state and as a lost peer, so the owner
        // can close it without reading state names.
        if (state == GST_WEBRTC_PEER_CONNECTION_STATE_FAILED)
            on_peer_gone(data);
    }

    // The meeting point of four signs that the peer has left: its RTCP BYE, rtpbin's timeout, a
    // failed connection state and the silence watch. More than one may occur for the same
    // connection, so the owner's handler has to accept repeated calls.
    static void on_peer_gone(gpointer data) {
        auto& self = *static_cast<Impl*>(data);
        if (self.live())
            tell(self.events.peer_gone);
    }

    // Wakes every second until stop() clears the flag. With the last packet at 100.0 s, a check at
    // 110.0 s still passes, as the gap must exceed ten seconds, and the next one at about 111 s
    // reports the peer. Before the first packet nothing is measured, so a slow call set-up is not
    // cut off.
    void watch_for_silence() {
        std::unique_lock lock(watch_mutex);
        while (!watch_stop.wait_for(lock, std::chrono::seconds(1), [this] { return !watching; })) {
            const std::int64_t heard = last_heard.load();
            if (heard != 0 && now_ns() - heard > std::chrono::nanoseconds(silence_limit).count()) {
                // The handler runs without the lock, which stop() needs to end this watch. The
                // thread then finishes, so it reports at most once.
                lock.unlock();
                on_peer_gone(this);
                return;
            }
        }
    }

    // The steady clock does not jump when the system time is set, so a correction cannot look like
    // silence.
    static std::int64_t now_ns() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    static void on_heard(gpointer data) { static_cast<Impl*>(data)->last_heard = now_ns(); }

    // Runs for every buffer or buffer list entering a decoder and passes it on untouched; it is
    // kept this small because it sits in the media path.
    static GstPadProbeReturn on_packet(GstPad*, GstPadProbeInfo*, gpointer data) {
        on_heard(data);
        return GST_PAD_PROBE_OK;
    }

    static void on_remote_pad(GstElement*, GstPad* pad, gpointer data) {
        auto& self = *static_cast<Impl*>(data);
        // pad-added also fires for the sink pads add_tracks requests, on its thread and with the
        // mutex held. Those are turned away here, before anything that could want the lock.
        if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC || !self.live())
            return;
        GstElement* decoder = gst_element_factory_make("decodebin", nullptr);
        // decodebin adds its output pads only once it has recognised the stream, so playback is
        // attached later, in on_decoded_pad. The handler and the probe below are both in place
        // before the link, so the first packet already counts.
        g_signal_connect(decoder, "pad-added", G_CALLBACK(on_decoded_pad), data);
        gst_bin_add(GST_BIN(self.pipeline.get()), decoder);
        gst_element_sync_state_with_parent(decoder);
        PadPtr sink(gst_element_get_static_pad(decoder, "sink"));
        // On the decoder's own pad: webrtcbin's pads are ghost pads.
        gst_pad_add_probe(sink.get(),
                          static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER |
                                                       GST_PAD_PROBE_TYPE_BUFFER_LIST),
                          on_packet, data, nullptr);
        gst_pad_link(pad, sink.get());
    }

    static void on_decoded_pad(GstElement*, GstPad* pad, gpointer data) {
        auto& self = *static_cast<Impl*>(data);
        if (!self.live())
            return;
        CapsPtr caps(gst_pad_get_current_caps(pad));
        if (!caps || gst_caps_is_empty(caps.get()))
            return;
        // A media type such as "audio/x-raw" is sorted by its prefix; anything that is neither
        // audio nor video is left unlinked.
        const std::string media = gst_structure_get_name(gst_caps_get_structure(caps.get(), 0));
        TrackKind kind;
        if (media.rfind("audio/", 0) == 0)
            kind = TrackKind::audio;
        else if (media.rfind("video/", 0) == 0)
            kind = TrackKind::video;
        else
            return;
        try {
            ElementPtr bin = parse_bin(playback_line(kind, self.config.capture->source()));
            RemoteTrack track{"", kind, nullptr};
            if (kind == TrackKind::video) {
                track.video = std::make_shared<VideoFrames>();
                GstElement* frames = gst_bin_get_by_name(GST_BIN(bin.get()), "frames");
                GstAppSinkCallbacks callbacks{};
                callbacks.new_sample = on_video_frame;
                // appsink copies the callback table, so a local one will do.
                gst_app_sink_set_callbacks(GST_APP_SINK(frames), &callbacks, data, nullptr);
                gst_object_unref(frames);
            }
            {
                // The stream is listed before the bin is linked, so the first picture already
                // finds it in on_video_frame.
                std::lock_guard lock(self.mutex);
                track.id = std::string(name_of(kind)) + "-remote-" +
                           std::to_string(++self.remote_track_count);
                if (track.video)
                    self.remote_videos.push_back(track.video);
            }
            gst_bin_add(GST_BIN(self.pipeline.get()), bin.get());
            gst_element_sync_state_with_parent(bin.get());
            PadPtr sink(gst_element_get_static_pad(bin.get(), "sink"));
            if (gst_pad_link(pad, sink.get()) != GST_PAD_LINK_OK)
                throw Error("media: the remote track could not be played");
            // Announced only after the link succeeded and outside the lock, so the owner never
            // hears of a track that could not be played. A failure is logged instead, and the rest
            // of the connection goes on.
            tell(self.events.remote_track, track);
        } catch (const Error& e) {
            log::lib()->error("{}", e.what());
        }
    }

    // Runs on the appsink's streaming thread for each encoded picture: it pulls the sample,
    // updates the tallies under the lock and pushes the bytes to the readers after releasing it. A
    // null sample means the sink has ended or is stopping, and EOS tells the elements upstream to
    // send no more.
    static GstFlowReturn on_video_frame(GstAppSink* sink, gpointer data) {
        auto& self = *static_cast<Impl*>(data);
        GstSample* sample = gst_app_sink_pull_sample(sink);
        if (sample == nullptr)
            return GST_FLOW_EOS;
        int width = 0, height = 0;
        if (GstCaps* caps = gst_sample_get_caps(sample)) {
            const GstStructure* s = gst_caps_get_structure(caps, 0);
            gst_structure_get_int(s, "width", &width);
            gst_structure_get_int(s, "height", &height);
        }
        std::shared_ptr<VideoFrames> stream;
        {
            std::lock_guard lock(self.mutex);
            ++self.received.video_frames;
            self.received.video_width = width;
            self.received.video_height = height;
            if (!self.remote_videos.empty())
                stream = self.remote_videos.back();
        }
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        GstMapInfo map;
        if (stream && buffer != nullptr && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            // The mapped bytes are valid only until the unmap below, so the span must not be kept
            // beyond this call.
            stream->push(std::span<const std::uint8_t>(map.data, map.size));
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }

    // Handles each message on the thread that posted it and drops it, since nothing reads the bus
    // queue and kept messages would pile up there. Errors are only logged; whether the peer is
    // lost is decided by the other signals.
    static GstBusSyncReply on_bus_message(GstBus*, GstMessage* message, gpointer data) {
        auto& self = *static_cast<Impl*>(data);
        switch (GST_MESSAGE_TYPE(message)) {
            case GST_MESSAGE_ELEMENT:
                if (gst_message_has_name(message, "level"))
                    self.note_level(gst_message_get_structure(message));
                break;
            case GST_MESSAGE_ERROR: {
                GErrorSlot error;
                gst_message_parse_error(message, error.out(), nullptr);
                log::lib()->error("media: {}: {}", GST_OBJECT_NAME(GST_MESSAGE_SRC(message)),
                                  error.message());
                break;
            }
            default:
                break;
        }
        gst_message_unref(message);  // a dropped message is the handler's to release
        return GST_BUS_DROP;
    }

    void note_level(const GstStructure* report) {
        const GValue* peaks = gst_structure_get_value(report, "peak");
        // level still reports in the deprecated GValueArray.
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        if (peaks == nullptr || !G_VALUE_HOLDS(peaks, g_value_array_get_type()))
            return;
        auto* array = static_cast<GValueArray*>(g_value_get_boxed(peaks));
        // A silent channel reports minus infinity, which is skipped, so a fully silent report
        // counts as -200. Peaks of -20 and -12 give -12, which raises an earlier maximum of -15 to
        // -12; the stored value never falls again.
        double loudest = -200;
        for (guint i = 0; array != nullptr && i < array->n_values; ++i) {
            const double peak = g_value_get_double(g_value_array_get_nth(array, i));
            if (std::isfinite(peak))
                loudest = std::max(loudest, peak);
        }
        G_GNUC_END_IGNORE_DEPRECATIONS
        std::lock_guard lock(mutex);
        ++received.audio_level_reports;
        received.audio_peak_db = std::max(received.audio_peak_db, loudest);
    }
};

namespace {

struct PromiseTask {
    std::shared_ptr<PeerConnection::Impl> impl;  // kept alive until webrtcbin answers
    std::function<void(GstPromise*)> answered;
};

// Called on whichever thread settles the promise. The task stays owned by the promise, so it is
// not deleted here.
void on_promise_changed(GstPromise* promise, gpointer data) {
    static_cast<PromiseTask*>(data)->answered(promise);
}

// Ties a task to a new promise. The promise deletes the task through its destroy function when its
// last reference goes, answered or not, and that releases the task's hold on the Impl.
PromisePtr make_promise(std::shared_ptr<PeerConnection::Impl> impl,
                        std::function<void(GstPromise*)> answered) {
    return PromisePtr(gst_promise_new_with_change_func(
        on_promise_changed, new PromiseTask{std::move(impl), std::move(answered)},
        [](gpointer data) { delete static_cast<PromiseTask*>(data); }));
}

// Asks webrtcbin for an offer or an answer and passes it to done as text. On a closed connection
// done runs at once on the caller's thread, otherwise later on the thread that settles the
// promise. The lambda keeps field as a bare pointer, so callers must pass a string literal.
void create_description(const std::shared_ptr<PeerConnection::Impl>& impl, const char* signal,
                        const char* field, DescriptionType type,
                        PeerConnection::DescriptionDone done) {
    if (!impl->live()) {
        done("media: the peer connection is closed", {});
        return;
    }
    auto promise = make_promise(impl, [done, field, type](GstPromise* promise) {
        if (auto error = promise_error(promise)) {
            done(error, {});
            return;
        }
        GstWebRTCSessionDescription* raw = nullptr;
        // Reading a boxed value from a structure yields a copy, which the handle below then owns;
        // the reply itself stays with the promise.
        gst_structure_get(gst_promise_get_reply(promise), field,
                          GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &raw, nullptr);
        SessionDescriptionPtr description(raw);
        if (!description) {
            done("media: no description was made", {});
            return;
        }
        GCharPtr text(gst_sdp_message_as_text(description->sdp));
        done(std::nullopt, SessionDescription{type, text.get()});
    });
    g_signal_emit_by_name(impl->webrtc, signal, nullptr, promise.get());
}

// Parses a description and hands it to webrtcbin as the local or remote one. Text that does not
// parse is reported through done on the caller's thread instead of being thrown, so callers have a
// single path for errors.
void apply_description(const std::shared_ptr<PeerConnection::Impl>& impl, const char* signal,
                       const SessionDescription& description, bool local,
                       PeerConnection::Done done) {
    if (!impl->live()) {
        done("media: the peer connection is closed");
        return;
    }
    SdpMessagePtr sdp;
    try {
        sdp = parse_sdp(description.sdp);
    } catch (const Error& e) {
        done(e.what());
        return;
    }
    {
        // Stored before the signal is emitted, because webrtcbin may start reporting candidates
        // for this description straight away. The lock is dropped again before the emission, as
        // those callbacks take it.
        std::lock_guard lock(impl->mutex);
        (local ? impl->local_mids : impl->remote_mids) = media_ids(sdp.get());
    }
    SessionDescriptionPtr webrtc_description(gst_webrtc_session_description_new(
        description.type == DescriptionType::offer ? GST_WEBRTC_SDP_TYPE_OFFER
                                                   : GST_WEBRTC_SDP_TYPE_ANSWER,
        sdp.release()));
    auto promise =
        make_promise(impl, [done](GstPromise* promise) { done(promise_error(promise)); });
    g_signal_emit_by_name(impl->webrtc, signal, webrtc_description.get(), promise.get());
}

}  // namespace

PeerConnection::PeerConnection(PeerConnectionConfig config, PeerConnectionEvents events)
    : impl_(std::make_shared<Impl>()) {
    if (!config.capture)
        throw Error("media: a peer connection needs the capture");
    impl_->config = std::move(config);
    impl_->events = std::move(events);
    try {
        impl_->start();
    } catch (...) {
        // The destructor does not run when a constructor throws, so a half-started pipeline has to
        // be taken down here, before its handlers are left with a dangling Impl.
        impl_->stop();
        throw;
    }
}

PeerConnection::~PeerConnection() {
    close();
}

std::vector<LocalTrack> PeerConnection::add_local_tracks(bool audio, bool video) {
    return impl_->add_tracks(audio, video);
}

std::optional<LocalTrack> PeerConnection::set_video_source(CaptureDevice device) {
    return impl_->switch_video(device);
}

void PeerConnection::set_track_enabled(TrackKind kind, bool enabled) {
    impl_->enable(kind, enabled);
}

void PeerConnection::create_offer(DescriptionDone done) {
    create_description(impl_, "create-offer", "offer", DescriptionType::offer, std::move(done));
}

void PeerConnection::create_answer(DescriptionDone done) {
    create_description(impl_, "create-answer", "answer", DescriptionType::answer, std::move(done));
}

void PeerConnection::set_local_description(const SessionDescription& description, Done done) {
    apply_description(impl_, "set-local-description", description, true, std::move(done));
}

void PeerConnection::set_remote_description(const SessionDescription& description, Done done) {
    apply_description(impl_, "set-remote-description", description, false, std::move(done));
}

// Passes on one of the peer's candidates, found by m-line index or, without one, by its mid. With
// remote ids {"0", "1"}, mid "1" becomes index 1, while index 2 throws. Before a remote
// description is set, a given index goes through unchecked, but a mid alone throws. An empty
// candidate, which marks the end of the peer's list, is ignored.
void PeerConnection::add_ice_candidate(const IceCandidate& candidate) {
    if (!impl_->live() || candidate.candidate.empty())
        return;
    std::optional<std::uint32_t> index = candidate.sdp_mline_index;
    {
        std::lock_guard lock(impl_->mutex);
        const auto& mids = impl_->remote_mids;
        if (!index && candidate.sdp_mid) {
            for (std::size_t i = 0; i < mids.size(); ++i) {
                if (mids[i] == *candidate.sdp_mid)
                    index = static_cast<std::uint32_t>(i);
            }
        }
        if (!index || (!mids.empty() && *index >= mids.size()))
            throw Error("media: the candidate names no media of the remote description");
    }
    g_signal_emit_by_name(impl_->webrtc, "add-ice-candidate", *index, candidate.candidate.c_str());
}

void PeerConnection::close() {
    impl_->stop();
}

// Returns a copy taken under the lock, so its numbers belong together. The tallies live in the
// Impl and are not cleared by a close, so they can still be read afterwards.
ReceivedMedia PeerConnection::received() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->received;
}

}  // namespace lumora::media
