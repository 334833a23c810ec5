#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "app/event_names.hpp"

namespace lumora {

// What the shell tells the page of a download that ended, and which page started it.
using DownloadReport =
    std::function<void(WebKitWebView* view, EventName event, const nlohmann::json& payload)>;

// Sends every download of the context into the user's download folder under a free name
// and reports how each ended: "download-finished" with the file's path, or
// "download-failed" with the reason. `report` is borrowed and must outlive the context.
void route_downloads(WebKitWebContext* context, const DownloadReport* report);

}  // namespace lumora
