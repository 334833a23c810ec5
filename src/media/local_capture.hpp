#pragma once

#include <gst/gst.h>

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "media/screen_access.hpp"
#include "media/video_frames.hpp"

namespace lumora::media {

enum class TrackKind { audio, video };
std::string_view name_of(TrackKind kind);  // "audio", "video"

// Where local tracks come from: the desktop's default microphone and camera, or
// generated test signals (a tone, a moving picture) for automated runs. The
// screen is the X display's in both.
enum class CaptureSource { desktop, test };

enum class CaptureDevice { microphone, camera, screen };
std::string_view name_of(CaptureDevice device);  // "microphone", "camera", "screen"
std::optional<CaptureDevice> capture_device_named(std::string_view name);
TrackKind kind_of(CaptureDevice device);

// Held by a link for as long as it sends a device; see LocalCapture::tap.
class CaptureTap {
  public:
    virtual ~CaptureTap() = default;
};

// The program's capture devices, each opened once however many links send it: a
// real camera refuses a second opening, so a meeting with several peers shares
// one capture. A device's pipeline splits its raw pictures or sound (a `tee`)
// into the links' branch, handed to every tap, and, for video, a JPEG branch for
// the page's own preview. The device opens with its first tap and closes when
// the last one goes. Any thread but a GStreamer one.
class LocalCapture : public std::enable_shared_from_this<LocalCapture> {
  public:
    // Made shared: every tap keeps it.
    LocalCapture(CaptureSource source, ScreenAccess screen);
    LocalCapture(const LocalCapture&) = delete;
    LocalCapture& operator=(const LocalCapture&) = delete;
    ~LocalCapture();

    CaptureSource source() const { return source_; }
    const ScreenAccess& screen() const { return screen_; }

    // Until the tap goes, the device's buffers are pushed into `into`, an
    // appsrc of the pipeline `link`, restamped for that pipeline (both run on the
    // system clock). Throws lumora::Error when the device cannot be opened.
    std::unique_ptr<CaptureTap> tap(CaptureDevice device, GstElement* into, GstElement* link);
    // Keeps the device open without taking its buffers, for the user's own view
    // of it while no link sends it. Throws lumora::Error as `tap` does.
    std::unique_ptr<CaptureTap> hold(CaptureDevice device);

    // Runs the pipeline on the captures' clock (the system's), as a pipeline
    // that taps must.
    static void use_capture_clock(GstElement* pipeline);

    // The open video device's pictures as JPEG files; null when it is closed.
    std::shared_ptr<VideoFrames> preview(CaptureDevice device);

    bool is_open(CaptureDevice device);
    // How many times the device was opened since this was made.
    int openings(CaptureDevice device);

    // Capture sources (microphones, cameras, screens, test signals) alive in the
    // process.
    static int live_sources();

    struct Feed;
    // A tap's end: the last one closes the device.
    void release(CaptureDevice device);

  private:
    // The device's feed, opened when nobody held it; counted as one more tap.
    Feed& acquire(CaptureDevice device);

    struct Device {
        std::unique_ptr<Feed> feed;
        int taps = 0;
    };

    CaptureSource source_;
    ScreenAccess screen_;
    std::array<std::mutex, 3> device_locks_;  // one device's opening and closing
    std::mutex mutex_;                        // guards what follows
    std::array<Device, 3> devices_;
    std::array<int, 3> openings_{};
};

}  // namespace lumora::media
