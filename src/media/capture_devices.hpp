#pragma once

#include "media/peer_connection.hpp"

namespace lumora::media {

// Which kinds of capture device the desktop has. Probed when the user starts or
// accepts a call, before anything is sent: GStreamer's automatic sources fall
// back to a test picture or to a source that opens nothing, so a call would
// otherwise go out without the user's media. Under automation the test sources
// stand in and both kinds are there.
struct CaptureDevices {
    bool audio = false;
    bool video = false;
};

CaptureDevices probe_capture_devices(CaptureSource source);

}  // namespace lumora::media
