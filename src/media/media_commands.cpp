/*
 * Registers the page's media commands and translates between their JSON and the media engine. A
 * handler that needs the engine gets it from one shared MediaService, which makes it on first use,
 * and calls it with the decoded arguments. Peers and previews are looked up by the calling
 * window's label as well as their id. Commands on session descriptions wait for the connection's
 * callback, turned into an awaitable; the others answer as soon as their call returns. Events and
 * video streams go the other way, through the hooks the service sets up along with the engine.
 */
#include <boost/asio/awaitable.hpp>
#include <mutex>

#include "app/app.hpp"
#include "app/command_handlers.hpp"
#include "common/json_decode.hpp"
#include "media/awaited_answer.hpp"
#include "media/capture_devices.hpp"
#include "media/media_engine.hpp"
#include "media/registration.hpp"
#include "media/screen_access.hpp"

namespace lumora {
namespace {

using boost::asio::awaitable;
using nlohmann::ordered_json;
using namespace lumora::media;

// Test sources stand in for the devices only under automation, unless its test
// asked for the desktop's own.
CaptureSource capture_source(App& app, AutomationCapture under_automation) {
    return app.shell().driven_by_automation() && under_automation == AutomationCapture::test_sources
               ? CaptureSource::test
               : CaptureSource::desktop;
}

// The process's one engine, made at the first media command of the page: only
// then is anything of GStreamer loaded, and only a page command starts capture.
class MediaService {
  public:
    explicit MediaService(AutomationCapture under_automation)
        : under_automation_(under_automation) {}

    AutomationCapture under_automation() const { return under_automation_; }

    // The lock is held while the engine is made, so two first commands arriving together get the
    // same engine and the shell's hooks are set once. Later calls return at the first test.
    std::shared_ptr<MediaEngine> engine(const std::shared_ptr<App>& app) {
        std::lock_guard lock(mutex_);
        if (engine_)
            return engine_;
        // The engine keeps the event sink for its whole life; a strong pointer in it would keep
        // the App alive as long. Events after the App has gone are dropped.
        std::weak_ptr<App> weak_app = app;
        engine_ = std::make_shared<MediaEngine>(
            std::make_shared<LocalCapture>(capture_source(*app, under_automation_),
                                           desktop_screen_access()),
            [weak_app](EventName event, nlohmann::json payload) {
                if (auto app = weak_app.lock())
                    app->shell().emit(std::string(event.text()), payload);
            },
            app->runtime().executor());
        // Weak for the hooks too, so the shell's callbacks do not prolong the engine's life;
        // without an engine a stream request finds nothing.
        std::weak_ptr<MediaEngine> weak_engine = engine_;
        // The engine takes the path that follows "media/", such as "local/camera".
        app->shell().serve_page_streams("media/", [weak_engine](const std::string& path) {
            auto engine = weak_engine.lock();
            return engine ? engine->open_video(path) : std::nullopt;
        });
        // Closing blocks for the pipeline's threads: off the main thread.
        app->shell().watch_pages_left([weak_engine, weak_app](const std::string& label) {
            auto app = weak_app.lock();
            if (!app)
                return;
            // Both captures are the task's own: the label is copied, since the reference is only
            // good for this call, and the engine is looked up again when the task runs.
            boost::asio::post(app->runtime().executor(), [weak_engine, label] {
                if (auto engine = weak_engine.lock())
                    engine->close_window(label);
            });
        });
        return engine_;
    }

  private:
    const AutomationCapture under_automation_;
    std::mutex mutex_;
    std::shared_ptr<MediaEngine> engine_;
};

// Throws when the id is unknown or belongs to another window, so handlers use the result without a
// test. The share they get keeps the connection alive even if another command closes it meanwhile.
std::shared_ptr<PeerConnection> peer_of(MediaService& service, const std::shared_ptr<App>& app,
                                        const CommandArgs& args) {
    return service.engine(app)->peer(args.window_label(), args.text("peerId"));
}

// Accepts exactly "audio" and "video". Other text is a fault of value: the right type, but not a
// word known here.
TrackKind decode_track_kind(const nlohmann::json& value) {
    const std::string kind = json_decode::text(value);
    if (kind == "audio")
        return TrackKind::audio;
    if (kind == "video")
        return TrackKind::video;
    throw json_decode::DecodeError("unknown track kind \"" + kind + "\"",
                                   json_decode::Fault::value);
}

// A sent track as the page knows it; a picture with where the user sees it.
ordered_json local_track_record(const LocalTrack& track) {
    // `kind` and `source` differ for pictures: a shared screen has the kind "video" and the source
    // "screen". The URL added below shows the device's local preview, not what the peer receives.
    ordered_json record{{"trackId", track.id},
                        {"kind", std::string(name_of(track.kind))},
                        {"source", std::string(name_of(track.device))}};
    if (track.kind == TrackKind::video)
        record["streamUrl"] = MediaEngine::preview_url(track.device);
    return record;
}

// "microphone" is a known device as well, so the name alone is not enough: without the test of its
// kind, sound could be chosen as a connection's picture.
CaptureDevice decode_video_source(const nlohmann::json& value) {
    const std::string name = json_decode::text(value);
    auto device = capture_device_named(name);
    if (!device || kind_of(*device) != TrackKind::video)
        throw json_decode::DecodeError("unknown video source \"" + name + "\"",
                                       json_decode::Fault::value);
    return *device;
}

// On an error the description is ignored and the answer's JSON is null. An optional that was moved
// from still tells whether it held a value, so the test gives the same result whichever argument
// is built first.
PeerConnection::DescriptionDone description_answer(AnswerSink sink) {
    return [sink](std::optional<std::string> error, SessionDescription description) {
        sink(std::move(error), error ? ordered_json() : encode(description));
    };
}

// Success has nothing to tell, so the page gets an empty object.
PeerConnection::Done plain_answer(AnswerSink sink) {
    return [sink](std::optional<std::string> error) {
        sink(std::move(error), ordered_json::object());
    };
}

}  // namespace

// The handlers share the service by copying its pointer, so the engine lives as long as they do,
// and all of them see the same peers and previews.
void register_media_commands(CommandHandlers& handlers, AutomationCapture under_automation) {
    auto service = std::make_shared<MediaService>(under_automation);

    handlers.add_async(
        "media_create_peer",
        [service](std::shared_ptr<App> app, CommandArgs args) -> awaitable<ordered_json> {
            // Decoded before the engine is asked for, so a list that does not decode leaves no
            // connection behind. Without the argument the list is empty and no STUN server is
            // used.
            auto stun = args.optional("iceServers", decode_stun_servers);
            std::string id = service->engine(app)->create_peer(
                args.window_label(), stun.value_or(std::vector<std::string>{}));
            co_return ordered_json{{"peerId", id}};
        });
    // Probed on the runtime: a device provider may take a moment to answer.
    handlers.add_async("media_probe_capture",
                       [service](std::shared_ptr<App> app, CommandArgs) -> awaitable<ordered_json> {
                           // Needs only the choice of source, so probing does not make the engine.
                           const CaptureDevices found = probe_capture_devices(
                               capture_source(*app, service->under_automation()));
                           co_return ordered_json{{"audio", found.audio}, {"video", found.video}};
                       });
    // The user's own view of the camera from the moment it is asked for, before
    // and beside the links that send it.
    handlers.add_async(
        "media_open_preview",
        [service](std::shared_ptr<App> app, CommandArgs args) -> awaitable<ordered_json> {
            const CaptureDevice device = args.required("source", decode_video_source);
            // The device is already open when this returns, so the URL in the answer can be
            // requested at once. The id is for closing: two previews of one camera have different
            // ids but the same URL.
            std::string id = service->engine(app)->open_preview(args.window_label(), device);
            co_return ordered_json{{"previewId", std::move(id)},
                                   {"streamUrl", MediaEngine::preview_url(device)}};
        });
    handlers.add_async(
        "media_close_preview",
        [service](std::shared_ptr<App> app, CommandArgs args) -> awaitable<ordered_json> {
            // An id that is unknown, already closed or another window's is passed over, and the
            // answer is the same empty object.
            service->engine(app)->close_preview(args.window_label(), args.text("previewId"));
            co_return ordered_json::object();
        });
    handlers.add_async(
        "media_add_local_tracks",
        [service](std::shared_ptr<App> app, CommandArgs args) -> awaitable<ordered_json> {
            auto peer = peer_of(*service, app, args);
            // A flag left out counts as false, so a page names only what it wants to send.
            const bool audio = args.optional("audio", json_decode::boolean).value_or(false);
            const bool video = args.optional("video", json_decode::boolean).value_or(false);
            // Made an array from the start, so that no tracks at all reads as [] and not as null.
            ordered_json tracks = ordered_json::array();
            for (const auto& track : peer->add_local_tracks(audio, video))
                tracks.push_back(local_track_record(track));
            co_return ordered_json{{"tracks", std::move(tracks)}};
        });
    // The screen in place of the camera in the connection's video, or back.
    handlers.add_async(
        "media_set_video_source",
        [service](std::shared_ptr<App> app, CommandArgs args) -> awaitable<ordered_json> {
            // The peer is looked up before the source is decoded, so with both wrong the page
            // hears about the peer.
            auto track = peer_of(*service, app, args)
                             ->set_video_source(args.required("source", decode_video_source));
            // The connection may return no track; the answer then has no "track" member, which the
            // page must allow for.
            co_return track ? ordered_json{{"track", local_track_record(*track)}}
                            : ordered_json::object();
        });
    // Whether the screen can be shared in this session, and why not.
    handlers.add_async("media_probe_screen",
                       [](std::shared_ptr<App>, CommandArgs) -> awaitable<ordered_json> {
                           const ScreenAccess access = desktop_screen_access();
                           // "reason" goes with a refusal only: the page gets either {"available":
                           // true} or false along with the text.
                           ordered_json answer{{"available", access.x_display.has_value()}};
                           if (!access.x_display)
                               answer["reason"] = std::string(access.unavailable);
                           co_return answer;
                       });
    handlers.add_async(
        "media_set_track_enabled",
        [service](std::shared_ptr<App> app, CommandArgs args) -> awaitable<ordered_json> {
            peer_of(*service, app, args)
                ->set_track_enabled(args.required("kind", decode_track_kind),
                                    args.boolean("enabled"));
            co_return ordered_json::object();
        });
    // Named members rather than a structured binding: clang 14 refuses lambdas
    // that capture a binding.
    struct DescriptionCommand {
        // The two commands differ only in the method they call, so each is a name and a member
        // pointer, and one handler body serves both.
        const char* name;
        void (PeerConnection::*make)(PeerConnection::DescriptionDone);
    };
    for (const DescriptionCommand& command :
         {DescriptionCommand{.name = "media_create_offer", .make = &PeerConnection::create_offer},
          DescriptionCommand{.name = "media_create_answer",
          .make = &PeerConnection::create_answer}}) {
        // The method is copied into the handler, which runs long after this table is gone; a
        // reference to `command` would dangle.
        handlers.add_async(
            command.name,
            [service, make = command.make](std::shared_ptr<App> app,
                                           CommandArgs args) -> awaitable<ordered_json> {
                // Captured by the starting function below, so the connection is held until it has
                // been asked for its description.
                auto peer = peer_of(*service, app, args);
                // A named awaitable: g++ 12 destroys a temporary of a co_await
                // expression twice, and this one holds a reference count.
                auto made = awaited_answer(
                    [peer, make](AnswerSink sink) { ((*peer).*make)(description_answer(sink)); });
                co_return co_await std::move(made);
            });
    }
    struct ApplyCommand {
        // As above, for the methods that take a description and report only success or failure.
        const char* name;
        void (PeerConnection::*apply)(const SessionDescription&, PeerConnection::Done);
    };
    for (const ApplyCommand& command : {ApplyCommand{.name = "media_set_local_description",
                                       .apply = &PeerConnection::set_local_description},
                                        ApplyCommand{.name = "media_set_remote_description",
                                        .apply = &PeerConnection::set_remote_description}}) {
        handlers.add_async(
            command.name,
            [service, apply = command.apply](std::shared_ptr<App> app,
                                             CommandArgs args) -> awaitable<ordered_json> {
                auto peer = peer_of(*service, app, args);
                auto description = args.required("description", decode_session_description);
                // The description is captured by value, so the starting function does not depend
                // on this handler's variables.
                auto applied = awaited_answer([peer, apply, description](AnswerSink sink) {
                    ((*peer).*apply)(description, plain_answer(sink));
                });
                co_return co_await std::move(applied);
            });
    }
    handlers.add_async(
        "media_add_ice_candidate",
        [service](std::shared_ptr<App> app, CommandArgs args) -> awaitable<ordered_json> {
            // Answers once the candidate is handed over; this call has no callback through which a
            // later result could come.
            peer_of(*service, app, args)
                ->add_ice_candidate(args.required("candidate", decode_ice_candidate));
            co_return ordered_json::object();
        });
    // What has arrived from the peer, as getStats() tells of inbound media.
    handlers.add_async(
        "media_get_stats",
        [service](std::shared_ptr<App> app, CommandArgs args) -> awaitable<ordered_json> {
            // All the figures come from a single call, so the width and height belong to the same
            // reading as the frame count.
            const ReceivedMedia media = peer_of(*service, app, args)->received();
            co_return ordered_json{{"audioPeakDb", media.audio_peak_db},
                                   {"audioLevelReports", media.audio_level_reports},
                                   {"videoFrames", media.video_frames},
                                   {"videoWidth", media.video_width},
                                   {"videoHeight", media.video_height}};
        });
    handlers.add_async(
        "media_close_peer",
        [service](std::shared_ptr<App> app, CommandArgs args) -> awaitable<ordered_json> {
            // Closing a peer that has already gone is no error: the engine removes a connection by
            // itself when its peer leaves, and the page's own close may come after that.
            service->engine(app)->close_peer(args.window_label(), args.text("peerId"));
            co_return ordered_json::object();
        });
}

}  // namespace lumora
