/*
 * Sends WebKit's downloads to the user's folder and reports how they end. route_downloads hooks
 * the context, and on_started then hooks each new download with handlers for its destination,
 * failure and finish. The caller's report pointer passes through the signals as user data, and a
 * mark on the download object keeps a failed one from being reported as finished too.
 */
#include "shell/downloads.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "app/glib_handles.hpp"
#include "app/ui_event_payloads.hpp"
#include "common/json_record.hpp"
#include "common/log.hpp"
#include "shell/download_destination.hpp"

namespace lumora {
namespace {

// Set on a download once its failure was reported: WebKit sends "finished" after "failed".
constexpr const char* failed_mark = "lumora-download-failed";

// The folder is made when missing, for the user alone: exported chats are private.
std::filesystem::path ready_download_folder() {
    // GLib gives null when no download folder is configured, and download_folder then falls back
    // to the one under home.
    const auto folder =
        download_folder(g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD), g_get_home_dir());
    std::error_code error;
    // create_directories returns true only when it made a folder, so one that already exists keeps
    // its mode. The error code form keeps a failure from throwing into the signal handler.
    if (std::filesystem::create_directories(folder, error))
        ::chmod(folder.c_str(), 0700);
    return folder;
}

// WebKit answers the destination as the path it was given; older releases answered a URI.
std::string destination_path(const char* destination) {
    if (!destination)
        return "";
    if (!g_str_has_prefix(destination, "file://"))
        return destination;
    GCharPtr path(g_filename_from_uri(destination, nullptr, nullptr));
    return path ? path.get() : "";
}

gboolean decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
    const auto target = download_destination(ready_download_folder(), suggested ? suggested : "");
    // The name was free when checked, but a file may appear there before WebKit creates its own;
    // this keeps that file from being replaced.
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, target.c_str());
    return TRUE;
}

void on_failed(WebKitDownload* download, GError* error, gpointer user_data) {
    // Marked before reporting, for on_finished to see when it runs for the same download.
    g_object_set_data(G_OBJECT(download), failed_mark, GINT_TO_POINTER(1));
    const std::string reason = error && error->message ? error->message : "";
    log::lib()->warn("download failed: {}", reason);
    (*static_cast<const DownloadReport*>(user_data))(
        webkit_download_get_web_view(download), page_events::download_failed.name,
        json_record::write(DownloadFailedPayload{.error = reason}));
}

void on_finished(WebKitDownload* download, gpointer user_data) {
    if (g_object_get_data(G_OBJECT(download), failed_mark))
        return;
    (*static_cast<const DownloadReport*>(user_data))(
        webkit_download_get_web_view(download), page_events::download_finished.name,
        json_record::write(DownloadFinishedPayload{
            .path = destination_path(webkit_download_get_destination(download))}));
}

void on_started(WebKitWebContext*, WebKitDownload* download, gpointer user_data) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(decide_destination), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), user_data);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), user_data);
}

}  // namespace

void route_downloads(WebKitWebContext* context, const DownloadReport* report) {
    // GLib's user data is not const, hence the cast; the handlers turn it back into a const
    // pointer before calling it.
    g_signal_connect(context, "download-started", G_CALLBACK(on_started),
                     const_cast<DownloadReport*>(report));
}

}  // namespace lumora
