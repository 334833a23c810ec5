/*
 * Answers WebKit's requests for the application's scheme from live streams and embedded assets.
 * For a request, serve checks the origin of the URI, offers the path to the stream routes and then
 * looks among the assets. Whichever branch it takes, the request is completed once, by finish or
 * by fail. The requests share one AssetServer, which is created at registration.
 */
#include "shell/asset_scheme.hpp"

#include <gio/gunixinputstream.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include "app/glib_handles.hpp"
#include "common/error.hpp"
#include "common/log.hpp"
#include "config/app_scheme.hpp"
#include "config/asset_lookup.hpp"

namespace lumora {
namespace {

// Owned by the scheme's registration, whose destroy callback deletes it. `assets` is a span and
// owns nothing, so the table behind it must outlive the web context.
struct AssetServer {
    std::span<const EmbeddedAsset> assets;
    std::string content_security_policy;
    std::shared_ptr<PageStreamRoutes> streams;
};

// Each failure carries the same code, G_IO_ERROR_NOT_FOUND; the text alone tells them apart.
void fail(WebKitURISchemeRequest* request, const std::string& text) {
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text.c_str()));
    webkit_uri_scheme_request_finish_error(request, error.get());
}

void finish(WebKitURISchemeRequest* request, GInputStream* body, gint64 size,
            const std::string& content_type, const std::string& content_security_policy,
            bool live) {
    GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(body, size));
    webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
    auto* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy",
                                content_security_policy.c_str());
    soup_message_headers_append(headers, "Content-Type", content_type.c_str());
    if (live)
        soup_message_headers_append(headers, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// A live stream of a route: read until its writer ends it, never cached.
bool serve_stream(WebKitURISchemeRequest* request, const AssetServer& server) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    // The slash is checked because the routes get the path without it: /audio/7 is opened as
    // audio/7. False means that the request is still unanswered and serve must go on to the
    // assets.
    if (!server.streams || path == nullptr || path[0] != '/')
        return false;
    std::optional<PageStream> stream;
    try {
        stream = server.streams->open(path + 1);
    } catch (const Error& e) {
        log::lib()->error("streams: {}: {}", path, e.what());
        fail(request, std::string("stream not available: ") + path);
        // True although the stream failed: the request has been completed, and going on to the
        // assets would complete it a second time.
        return true;
    }
    if (!stream)
        return false;
    // The input stream below closes the descriptor it is given (TRUE), while `stream` still holds
    // the original, so it gets a duplicate of its own.
    const int fd = ::dup(stream->stream.get());
    if (fd < 0) {
        fail(request, std::string("stream not available: ") + path);
        return true;
    }
    GObjectPtr<GInputStream> body(g_unix_input_stream_new(fd, TRUE));
    // A size of -1 tells WebKit that the length is not known; the body ends when the read reaches
    // its end.
    finish(request, body.get(), -1, stream->content_type, server.content_security_policy, true);
    return true;
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
    const auto& server = *static_cast<AssetServer*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    if (origin_of_page(uri) != PageOrigin::application) {
        fail(request, std::string("no such page: ") + uri);
        return;
    }
    if (serve_stream(request, server))
        return;
    // Stays empty both when the look-up throws and when it finds nothing. The page gets the same
    // failure for both, but a throw is also logged.
    std::optional<ServedAsset> asset;
    try {
        asset = serve_asset(server.assets, webkit_uri_scheme_request_get_path(request));
    } catch (const Error& e) {
        log::lib()->error("assets: {}: {}", uri, e.what());
    }
    if (!asset) {
        fail(request, std::string("no such asset: ") + uri);
        return;
    }
    auto size = static_cast<gint64>(asset->body.size());
    // g_bytes_new copies the body, which WebKit may still be reading after this function has
    // returned and `asset` is gone.
    GBytesPtr bytes(g_bytes_new(asset->body.data(), asset->body.size()));
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
    finish(request, stream.get(), size, asset->mime_type, server.content_security_policy, false);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, std::span<const EmbeddedAsset> assets,
                           std::string content_security_policy,
                           std::shared_ptr<PageStreamRoutes> streams) {
    const std::string scheme(app_scheme);
    webkit_web_context_register_uri_scheme(
        context, scheme.c_str(), serve,
        new AssetServer{assets, std::move(content_security_policy), std::move(streams)},
        [](gpointer data) { delete static_cast<AssetServer*>(data); });
    auto* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace lumora
