/*
 * Lists the desktop's capture devices through GStreamer's device monitor and reduces them to one
 * flag for audio and one for video. The test source answers at once and never touches GStreamer.
 */
#include "media/capture_devices.hpp"

#include <gst/gst.h>

#include <memory>

#include "media/gst_handles.hpp"
#include "media/gstreamer_init.hpp"

namespace lumora::media {
namespace {

// The monitor hands over the list together with a reference to each device, so both the nodes and
// the devices are released.
struct DeviceListFree {
    void operator()(GList* devices) const { g_list_free_full(devices, gst_object_unref); }
};

}  // namespace

CaptureDevices probe_capture_devices(CaptureSource source) {
    if (source == CaptureSource::test)
        return {.audio = true, .video = true};
    // Must precede the monitor's creation, as GStreamer has to be initialised before its objects
    // are used.
    initialise_gstreamer();
    const GstObjectPtr<GstDeviceMonitor> monitor(gst_device_monitor_new());
    // The filters add up: a device that matches either one is listed.
    gst_device_monitor_add_filter(monitor.get(), "Audio/Source", nullptr);
    gst_device_monitor_add_filter(monitor.get(), "Video/Source", nullptr);
    // Not started: the providers are probed once, now.
    const std::unique_ptr<GList, DeviceListFree> devices(
        gst_device_monitor_get_devices(monitor.get()));
    CaptureDevices found;
    // An empty list is a null pointer, so the loop is skipped and both flags stay false.
    for (GList* item = devices.get(); item != nullptr; item = item->next) {
        GstDevice* device = GST_DEVICE(item->data);
        found.audio = found.audio || gst_device_has_classes(device, "Audio/Source");
        found.video = found.video || gst_device_has_classes(device, "Video/Source");
    }
    return found;
}

}  // namespace lumora::media
