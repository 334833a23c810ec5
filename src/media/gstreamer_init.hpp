#pragma once

#include <gst/gst.h>

#include <mutex>

namespace lumora::media {

// GStreamer is loaded at the first use of the engine, once per process.
inline void initialise_gstreamer() {
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

}  // namespace lumora::media
