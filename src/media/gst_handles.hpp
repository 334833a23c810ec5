/*
 * Pairs GStreamer types with the functions that release them, as unique_ptr aliases. A handle
 * takes over the reference it is given and adds none, so a borrowed pointer needs a reference of
 * its own before it goes into one. An empty handle releases nothing.
 */
#pragma once

#include <gst/gst.h>
#include <gst/webrtc/webrtc.h>

#include <memory>

namespace lumora::media {

// Owning handles of the GStreamer objects the engine keeps; each releases its one
// reference when it goes.
struct GstObjectUnref {
    void operator()(gpointer object) const { gst_object_unref(object); }
};
// Only for types derived from GstObject, since the deleter calls gst_object_unref whatever T is.
template <class T>
using GstObjectPtr = std::unique_ptr<T, GstObjectUnref>;
using ElementPtr = GstObjectPtr<GstElement>;
using PadPtr = GstObjectPtr<GstPad>;
using BusPtr = GstObjectPtr<GstBus>;

// Caps, like samples, are mini objects and not GstObjects, so they need an unref function of their
// own.
struct GstCapsUnref {
    void operator()(GstCaps* caps) const { gst_caps_unref(caps); }
};
using CapsPtr = std::unique_ptr<GstCaps, GstCapsUnref>;

struct GstSampleUnref {
    void operator()(GstSample* sample) const { gst_sample_unref(sample); }
};
using SamplePtr = std::unique_ptr<GstSample, GstSampleUnref>;

struct GstPromiseUnref {
    void operator()(GstPromise* promise) const { gst_promise_unref(promise); }
};
using PromisePtr = std::unique_ptr<GstPromise, GstPromiseUnref>;

// A session description has no reference count: freeing ends it for everyone, so it can have just
// one owner.
struct SessionDescriptionFree {
    void operator()(GstWebRTCSessionDescription* description) const {
        gst_webrtc_session_description_free(description);
    }
};
using SessionDescriptionPtr = std::unique_ptr<GstWebRTCSessionDescription, SessionDescriptionFree>;

}  // namespace lumora::media
