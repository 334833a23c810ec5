/*
 * Opens each microphone, camera or screen as one GStreamer pipeline and hands its raw buffers to
 * the links that asked for them. A tap or a hold goes through `acquire`, which builds the device's
 * Feed for the first user and counts later ones; `release` counts down and tears the pipeline down
 * with the last. Buffers pass a tee to the `links` appsink, whose callback restamps them for each
 * subscriber, while video also goes through a JPEG encoder into VideoFrames. The sample callbacks
 * run on the capture's own threads and share the subscriber list with the taps under the feed's
 * mutex.
 */
#include "media/local_capture.hpp"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "app/glib_handles.hpp"
#include "common/error.hpp"
#include "common/log.hpp"
#include "media/gst_handles.hpp"
#include "media/gstreamer_init.hpp"

namespace lumora::media {
namespace {

// Counts source elements, not feeds: raised when a feed finds its source, lowered by a weak
// reference when that element is disposed of. A source still referenced somewhere after its feed
// closed therefore still counts.
std::atomic<int> capture_sources{0};

// In the order of CaptureDevice: a position here is cast to the enum and back.
constexpr std::array device_names{std::string_view("microphone"), std::string_view("camera"),
                                  std::string_view("screen")};

// The same number picks the name, the lock, the feed and the opening count, so another device
// needs one more place in each of those arrays.
std::size_t index_of(CaptureDevice device) {
    return static_cast<std::size_t>(device);
}

// The device and its raw format; the links encode it, each for itself.
std::string device_line(CaptureDevice device, CaptureSource source) {
    // The screen has no generated counterpart and ignores this. `is-live` makes the test sources
    // produce at the clock's pace, as a device does, not as fast as the pipeline accepts.
    const bool test = source == CaptureSource::test;
    switch (device) {
        case CaptureDevice::microphone:
            return std::string(test ? "audiotestsrc name=source is-live=true wave=sine freq=440"
                                    : "autoaudiosrc name=source") +
                   " ! audioconvert ! audioresample ! audio/x-raw,rate=48000";
        // Scaling and rate conversion let a camera with other modes still meet the fixed size and
        // rate at the end of the line.
        case CaptureDevice::camera:
            return std::string(test ? "videotestsrc name=source is-live=true pattern=ball"
                                    : "autovideosrc name=source") +
                   " ! videoconvert ! videoscale ! videorate"
                   " ! video/x-raw,format=I420,width=640,height=480,framerate=30/1";
        case CaptureDevice::screen:
            // The screen at its own size; the display is set on the element.
            return "ximagesrc name=source use-damage=false show-pointer=true"
                   " ! video/x-raw,framerate=15/1 ! videoconvert ! video/x-raw,format=I420";
    }
    return "";
}

// The user's own view runs at up to 15 pictures a second, at the sent size.
// Neither sink waits for a first buffer before the pipeline plays (the preview's
// may get none while nobody watches), and neither keeps time: the links do.
constexpr const char* links_branch =
    " ! tee name=split split. ! queue max-size-buffers=2 leaky=downstream"
    " ! appsink name=links sync=false async=false max-buffers=1 drop=true";
// Starts from `split.`, so it can only follow the links' branch, which names the tee. The leaky
// queue drops old pictures when encoding lags, so the preview does not hold up the links. The rate
// is cut before conversion and encoding: of a camera's 30 pictures a second, at most 15 cost
// either.
constexpr const char* preview_branch =
    " split. ! queue max-size-buffers=1 leaky=downstream ! videorate drop-only=true max-rate=15"
    " ! videoconvert"
    " ! jpegenc name=pictures quality=85"
    " ! appsink name=preview sync=false async=false max-buffers=1 drop=true";

// A link's appsrc and the pipeline whose clock its buffers are stamped for.
struct Subscriber {
    // References of their own, so a push cannot meet a freed element while the tap stands.
    ElementPtr into, link;
    CapsPtr caps;  // last set on `into`

    // `taken`: when the buffer was captured, in system-clock time.
    void deliver(GstBuffer* buffer, GstCaps* buffer_caps, GstClockTime taken) {
        const GstClockTime base = gst_element_get_base_time(link.get());
        // GstClockTime is unsigned: without the second test, a buffer one nanosecond older than
        // the link would wrap to a timestamp centuries ahead.
        if (base == 0 || taken < base)
            return;  // the link is not running yet, or the buffer is older than it
        // Set only on a change, and before the push, so that the appsrc knows the format of the
        // buffer that follows.
        if (buffer_caps != nullptr && (!caps || !gst_caps_is_equal(caps.get(), buffer_caps))) {
            gst_app_src_set_caps(GST_APP_SRC(into.get()), buffer_caps);
            caps.reset(gst_caps_ref(buffer_caps));
        }
        // Each subscriber needs its own timestamp on the same buffer, hence a copy of the metadata
        // for each.
        GstBuffer* copy = gst_buffer_copy(buffer);  // shares the memory
        // With the feed's base time at 100 s, a buffer at 5 s was taken at 105 s; a link whose
        // base time is 103 s gets it stamped 2 s.
        GST_BUFFER_PTS(copy) = taken - base;
        GST_BUFFER_DTS(copy) = GST_CLOCK_TIME_NONE;
        // The appsrc takes over the copy even when it refuses it, so nothing is released here, and
        // a link that is shutting down does not keep the buffer from the others.
        gst_app_src_push_buffer(GST_APP_SRC(into.get()), copy);
    }
};

}  // namespace

// Left to itself a pipeline may elect another clock, such as a sound device's. Base times can be
// subtracted from one another's readings only while the feed and its links share one clock.
void LocalCapture::use_capture_clock(GstElement* pipeline) {
    GstClock* clock = gst_system_clock_obtain();
    gst_pipeline_use_clock(GST_PIPELINE(pipeline), clock);
    gst_object_unref(clock);
}

std::string_view name_of(TrackKind kind) {
    return kind == TrackKind::audio ? "audio" : "video";
}

std::string_view name_of(CaptureDevice device) {
    return device_names[index_of(device)];
}

// Exact match: "camera" gives the camera, while "Camera" or an empty name gives nothing.
std::optional<CaptureDevice> capture_device_named(std::string_view name) {
    for (std::size_t i = 0; i < device_names.size(); ++i) {
        if (device_names[i] == name)
            return static_cast<CaptureDevice>(i);
    }
    return std::nullopt;
}

TrackKind kind_of(CaptureDevice device) {
    return device == CaptureDevice::microphone ? TrackKind::audio : TrackKind::video;
}

// One open device. The callbacks and the pad probe hold its bare address, so it is neither copied
// nor moved, and `close` stops them before the members go.
struct LocalCapture::Feed {
    ElementPtr pipeline;
    std::shared_ptr<VideoFrames> preview;  // video devices only
    // Also held through each delivery, so once a tap has removed its subscriber no push to it is
    // still running.
    std::mutex mutex;                      // guards subscribers
    std::vector<Subscriber*> subscribers;

    Feed(CaptureDevice device, CaptureSource source, const ScreenAccess& screen) {
        // The destructor does not run for a constructor that throws, so a pipeline already started
        // is stopped here before its last reference goes.
        try {
            open(device, source, screen);
        } catch (...) {
            close();
            throw;
        }
    }

    Feed(const Feed&) = delete;
    Feed& operator=(const Feed&) = delete;
    ~Feed() { close(); }

    void open(CaptureDevice device, CaptureSource source, const ScreenAccess& screen) {
        if (device == CaptureDevice::screen && !screen.x_display)
            throw Error("media: the screen cannot be shared here");
        initialise_gstreamer();
        std::string line = device_line(device, source) + links_branch;
        if (kind_of(device) == TrackKind::video) {
            line += preview_branch;
            preview = std::make_shared<VideoFrames>();
        }
        GErrorSlot error;
        // The parser can report an error and still return a partly built pipeline. It is owned
        // first, so that the throw below releases it too.
        GstElement* made = gst_parse_launch(line.c_str(), error.out());
        if (made != nullptr)
            pipeline = ElementPtr(GST_ELEMENT(gst_object_ref_sink(made)));
        if (!pipeline || error)
            throw Error("media: " + error.message());
        if (GstElement* element = gst_bin_get_by_name(GST_BIN(pipeline.get()), "source")) {
            ++capture_sources;
            g_object_weak_ref(
                G_OBJECT(element), [](gpointer, GObject*) { --capture_sources; }, nullptr);
            // Set before the pipeline plays, since the source opens its display on the way up. As
            // a property, the name is not read as pipeline syntax.
            if (device == CaptureDevice::screen)
                g_object_set(element, "display-name", screen.x_display->c_str(), nullptr);
            gst_object_unref(element);
        }
        connect_sink("links", on_link_sample);
        if (preview) {
            connect_sink("preview", on_preview_sample);
            // A picture nobody waits for is not encoded.
            ElementPtr encoder(gst_bin_get_by_name(GST_BIN(pipeline.get()), "pictures"));
            // On the encoder's input, so an unwatched picture costs no encoding. The links' branch
            // is untouched.
            PadPtr input(gst_element_get_static_pad(encoder.get(), "sink"));
            gst_pad_add_probe(input.get(), GST_PAD_PROBE_TYPE_BUFFER, skip_unwatched, this,
                              nullptr);
        }
        BusPtr bus(gst_pipeline_get_bus(GST_PIPELINE(pipeline.get())));
        // Handled on the thread that posts the message, so errors are logged without a main loop.
        gst_bus_set_sync_handler(bus.get(), on_bus_message, nullptr, nullptr);
        use_capture_clock(pipeline.get());
        // Only a failure known at once is thrown. A device that fails while the state change
        // completes by itself shows up in the log, through the bus handler.
        if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
            throw Error("media: the " + std::string(name_of(device)) + " could not be opened");
    }

    void close() {
        // `open` can fail before there is a pipeline; then no threads or readers exist to be
        // stopped.
        if (!pipeline)
            return;
        // Joins the capture's threads: no sample callback runs after this.
        gst_element_set_state(pipeline.get(), GST_STATE_NULL);
        BusPtr bus(gst_pipeline_get_bus(GST_PIPELINE(pipeline.get())));
        // Removed after the stop, so errors posted while closing are still logged.
        gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
        if (preview)
            preview->close_readers();
        pipeline.reset();
    }

    // `name` must be an appsink of the parsed line. The sink copies the callbacks, so the local
    // struct may go, but it keeps `this` as it is.
    void connect_sink(const char* name, GstFlowReturn (*on_sample)(GstAppSink*, gpointer)) {
        GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline.get()), name);
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = on_sample;
        gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
        gst_object_unref(sink);
    }

    // --- from the capture's threads ---

    static GstFlowReturn on_link_sample(GstAppSink* sink, gpointer data) {
        auto& feed = *static_cast<Feed*>(data);
        SamplePtr sample(gst_app_sink_pull_sample(sink));
        if (!sample)
            return GST_FLOW_EOS;
        GstBuffer* buffer = gst_sample_get_buffer(sample.get());
        // Without a timestamp the time of capture cannot be worked out; the buffer is skipped and
        // the stream goes on.
        if (buffer == nullptr || !GST_BUFFER_PTS_IS_VALID(buffer))
            return GST_FLOW_OK;
        const GstClockTime taken =
            GST_BUFFER_PTS(buffer) + gst_element_get_base_time(feed.pipeline.get());
        std::lock_guard lock(feed.mutex);
        // The sample keeps owning the buffer and its caps, so `deliver` copies the one and
        // references the other.
        for (Subscriber* subscriber : feed.subscribers)
            subscriber->deliver(buffer, gst_sample_get_caps(sample.get()), taken);
        return GST_FLOW_OK;
    }

    // A dropped picture counts as delivered for the elements before the encoder, so the branch
    // keeps flowing and the next picture after a reader arrives is encoded.
    static GstPadProbeReturn skip_unwatched(GstPad*, GstPadProbeInfo*, gpointer data) {
        auto& feed = *static_cast<Feed*>(data);
        return feed.preview->reader_count() == 0 ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
    }

    static GstFlowReturn on_preview_sample(GstAppSink* sink, gpointer data) {
        auto& feed = *static_cast<Feed*>(data);
        SamplePtr sample(gst_app_sink_pull_sample(sink));
        if (!sample)
            return GST_FLOW_EOS;
        GstBuffer* buffer = gst_sample_get_buffer(sample.get());
        GstMapInfo map;
        if (buffer != nullptr && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            // The span points into mapped memory and ends with the unmap below.
            feed.preview->push(std::span<const std::uint8_t>(map.data, map.size));
            gst_buffer_unmap(buffer, &map);
        }
        return GST_FLOW_OK;
    }

    static GstBusSyncReply on_bus_message(GstBus*, GstMessage* message, gpointer) {
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            GErrorSlot error;
            gst_message_parse_error(message, error.out(), nullptr);
            log::lib()->error("media: capture: {}: {}", GST_OBJECT_NAME(GST_MESSAGE_SRC(message)),
                              error.message());
        }
        gst_message_unref(message);  // a dropped message is the handler's to release
        return GST_BUS_DROP;
    }
};

namespace {

// The feed stores the address of `subscriber_`, so a tap stays where it was made. It takes over
// the count `acquire` added and gives it back at its end.
class FeedTap : public CaptureTap {
  public:
    FeedTap(std::shared_ptr<LocalCapture> capture, CaptureDevice device, LocalCapture::Feed& feed,
            GstElement* into, GstElement* link)
        : capture_(std::move(capture)), device_(device), feed_(feed) {
        subscriber_.into = ElementPtr(GST_ELEMENT(gst_object_ref(into)));
        subscriber_.link = ElementPtr(GST_ELEMENT(gst_object_ref(link)));
        // Buffers may arrive as soon as the subscriber is listed, so both references are set
        // before this.
        std::lock_guard lock(feed_.mutex);
        feed_.subscribers.push_back(&subscriber_);
    }
    FeedTap(const FeedTap&) = delete;
    FeedTap& operator=(const FeedTap&) = delete;

    // Unsubscribes first, as `release` may destroy the feed and its mutex. The lock must be gone
    // by then: closing joins the capture's threads, and one of them may be waiting for it in
    // `on_link_sample`.
    ~FeedTap() override {
        {
            std::lock_guard lock(feed_.mutex);
            std::erase(feed_.subscribers, &subscriber_);
        }
        capture_->release(device_);
    }

  private:
    std::shared_ptr<LocalCapture> capture_;
    CaptureDevice device_;
    LocalCapture::Feed& feed_;  // alive while tapped
    Subscriber subscriber_;
};

// Only keeps the device open: nothing is pushed anywhere.
class DeviceHold : public CaptureTap {
  public:
    DeviceHold(std::shared_ptr<LocalCapture> capture, CaptureDevice device)
        : capture_(std::move(capture)), device_(device) {}
    DeviceHold(const DeviceHold&) = delete;
    DeviceHold& operator=(const DeviceHold&) = delete;
    ~DeviceHold() override { capture_->release(device_); }

  private:
    std::shared_ptr<LocalCapture> capture_;
    CaptureDevice device_;
};

}  // namespace

LocalCapture::LocalCapture(CaptureSource source, ScreenAccess screen)
    : source_(source), screen_(std::move(screen)) {}

// Defined where Feed is complete, as its unique_ptr requires. Taps and holds share ownership of
// this object, so none of them is left by now.
LocalCapture::~LocalCapture() = default;

// Locks are taken in the order device, then state, here and in `release`. Two links tapping the
// camera give taps 2 and openings 1; after both let go, a new tap gives taps 1 and openings 2.
LocalCapture::Feed& LocalCapture::acquire(CaptureDevice device) {
    const std::size_t i = index_of(device);
    // Held while the device opens or closes: a device still closing is closed
    // before it opens again (a camera refuses a second opening).
    std::lock_guard device_lock(device_locks_[i]);
    {
        std::lock_guard lock(mutex_);
        if (devices_[i].feed) {
            ++devices_[i].taps;
            return *devices_[i].feed;
        }
    }
    // Built without the state's lock, so the other devices and `preview` do not wait for a slow
    // one. If it throws, neither count has changed.
    auto opened = std::make_unique<Feed>(device, source_, screen_);
    Feed& feed = *opened;
    std::lock_guard lock(mutex_);
    devices_[i] = {std::move(opened), 1};
    ++openings_[i];
    return feed;
}

std::unique_ptr<CaptureTap> LocalCapture::tap(CaptureDevice device, GstElement* into,
                                              GstElement* link) {
    // The reference stays good because the count just added is only given back by the tap's
    // destructor.
    Feed& feed = acquire(device);
    return std::make_unique<FeedTap>(shared_from_this(), device, feed, into, link);
}

std::unique_ptr<CaptureTap> LocalCapture::hold(CaptureDevice device) {
    acquire(device);
    return std::make_unique<DeviceHold>(shared_from_this(), device);
}

// Called once for each successful `acquire`. The feed is moved out under the state's lock, so
// `is_open` is already false while the device closes, but a new opening waits on the device lock
// until it has.
void LocalCapture::release(CaptureDevice device) {
    const std::size_t i = index_of(device);
    std::lock_guard device_lock(device_locks_[i]);
    std::unique_ptr<Feed> closing;
    {
        std::lock_guard lock(mutex_);
        if (--devices_[i].taps == 0)
            closing = std::move(devices_[i].feed);
    }
    closing.reset();  // joins the capture's threads, outside the state's lock
}

// Null for an open microphone too, whose feed makes no pictures. The caller's share can outlive
// the feed.
std::shared_ptr<VideoFrames> LocalCapture::preview(CaptureDevice device) {
    std::lock_guard lock(mutex_);
    const auto& feed = devices_[index_of(device)].feed;
    return feed ? feed->preview : nullptr;
}

bool LocalCapture::is_open(CaptureDevice device) {
    std::lock_guard lock(mutex_);
    return devices_[index_of(device)].feed != nullptr;
}

int LocalCapture::openings(CaptureDevice device) {
    std::lock_guard lock(mutex_);
    return openings_[index_of(device)];
}

int LocalCapture::live_sources() {
    return capture_sources.load();
}

}  // namespace lumora::media
