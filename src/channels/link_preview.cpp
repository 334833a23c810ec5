/*
 * Builds the card of a web page: the page is fetched, its title, description, site name and
 * picture reference are read from the HTML, and the picture is then downloaded into a data: URL.
 * One GuardedFetch makes both downloads, so the picture gets only the time the page left over and
 * is held to the same address rule. A page that fails ends the whole preview with an error, while
 * a picture that fails only leaves the card without one. The command wrapper chooses the address
 * rule from PreviewHosts and writes the finished card as JSON.
 */
#include "channels/link_preview.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "app/command_handlers.hpp"
#include "channels/link_preview_page.hpp"
#include "common/base64.hpp"
#include "common/error.hpp"
#include "common/json_record.hpp"
#include "net/endpoint_policy.hpp"
#include "net/http_client.hpp"

namespace lumora {
namespace {

constexpr std::string_view user_agent = "Mozilla/5.0 (compatible; Lumora/1.0)";

// Raster pictures only: the card shows nothing else.
constexpr std::array<std::string_view, 6> picture_types = {"image/png",  "image/jpeg", "image/gif",
                                                           "image/webp", "image/avif", "image/bmp"};

// Other 3xx answers, such as 300 or 304, are not followed and count as final answers.
bool is_redirect(unsigned status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The media type of a Content-Type value, lower case, without its parameters.
std::string media_type(std::string_view content_type) {
    // Without a ';' find gives npos and the whole value is kept. "Image/PNG; q=1" becomes
    // "image/png", the spelling picture_types is compared with.
    std::string type(content_type.substr(0, content_type.find(';')));
    type.erase(
        std::remove_if(type.begin(), type.end(), [](char c) { return c == ' ' || c == '\t'; }),
        type.end());
    std::transform(type.begin(), type.end(), type.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return type;
}

struct Fetched {
    std::string url;  // after the redirects
    HttpResponse response;
};

// Built outside the coroutine frame: g++ 12 mis-builds aggregates of strings there.
Fetched fetched(std::string url, HttpResponse response) {
    Fetched result;
    result.url = std::move(url);
    result.response = std::move(response);
    return result;
}

// GETs of one preview: one client, one deadline for everything, redirects followed here
// so that each hop's scheme and address are checked like the first.
class GuardedFetch {
  public:
    // The clock starts here and not at the first get, so construct this right before fetching.
    explicit GuardedFetch(LinkPreviewOptions options)
        : allow_address_(std::move(options.allow_address)),
          deadline_(std::chrono::steady_clock::now() + options.time_limit) {}

    // Returns the first answer that is not a followable redirect, together with the address that
    // gave it. The url parameter is overwritten at each hop, which is how the caller learns where
    // the page really lives.
    boost::asio::awaitable<Fetched> get(std::string url, std::size_t limit, bool cut_at_limit) {
        for (int redirects = 0;; ++redirects) {
            // The result is unused: the call is here for its check, and inside the loop it also
            // covers each redirect target before a request is built for it.
            parse_web_url(url);
            HttpRequest request = request_for(url, limit, cut_at_limit);
            HttpResponse response = co_await client_.send(std::move(request));
            // A redirect status that names no target cannot be followed, so it is returned like an
            // ordinary answer.
            if (!is_redirect(response.status) || response.redirect_url.empty())
                co_return fetched(std::move(url), std::move(response));
            // The counter holds the redirects already followed. With a limit of 10, up to eleven
            // requests are sent, and a redirect in the eleventh answer throws.
            if (redirects == preview_redirect_limit)
                throw HttpTransportError("More than " + std::to_string(preview_redirect_limit) +
                                         " redirects");
            url = std::move(response.redirect_url);
        }
    }

  private:
    HttpRequest request_for(const std::string& url, std::size_t limit, bool cut_at_limit) const {
        // What remains of the shared deadline becomes this request's timeout: with 8 s in total
        // and 3 s used by the page, the picture may take about 5000 ms. The cast drops fractions,
        // so less than one millisecond left counts as none.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline_ - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            throw HttpTransportError("Timed out");
        HttpRequest request;
        request.method = "GET";
        request.url = url;
        request.headers.emplace_back("User-Agent", user_agent);
        request.answer_limit = limit;
        request.cut_at_limit = cut_at_limit;
        request.timeout = left;
        // Copied, not moved, because later hops and the picture request need the rule again.
        request.allow_address = allow_address_;
        return request;
    }

    HttpClient client_;
    std::function<bool(const sockaddr*, socklen_t)> allow_address_;
    std::chrono::steady_clock::time_point deadline_;
};

// The picture as a data: URL; empty when it cannot be had (a failed picture leaves the
// card without one, it does not fail the preview).
boost::asio::awaitable<std::string> picture_data_url(GuardedFetch& fetch, std::string page_url,
                                                     std::string reference) {
    // The coroutine holds only a reference to fetch, so the caller must keep it alive until the
    // await ends; the two strings are its own copies.
    try {
        // The reference may be relative, so page_url has to be the address after redirects:
        // "/pic.png" belongs to the host that finally answered.
        const std::string url = resolve_web_url(page_url, reference);
        // The page is cut at its limit because its beginning is enough, but part of a picture is
        // no use, so cutting is turned off here.
        const Fetched picture = co_await fetch.get(url, preview_picture_limit, false);
        const std::string type = media_type(picture.response.content_type);
        // The match is exact, so "image/svg+xml" gives no picture.
        const bool is_picture =
            std::find(picture_types.begin(), picture_types.end(), type) != picture_types.end();
        if (picture.response.status < 200 || picture.response.status > 299 || !is_picture ||
            picture.response.body.empty())
            co_return std::string();
        // Base64 turns 3 bytes into 4 characters, so a picture at the 2 MiB limit becomes about
        // 2.8 million characters of card.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(picture.response.body.data());
        co_return "data:" + type + ";base64," +
            base64_encode(std::span(bytes, picture.response.body.size()));
    } catch (const Error&) {
        co_return std::string();
    }
}

boost::asio::awaitable<nlohmann::ordered_json> fetch_link_preview_command(CommandArgs args,
                                                                          PreviewHosts hosts) {
    std::string url = args.text("url");
    LinkPreviewOptions options;
    // For public_only the options keep their default rule, which admits public addresses alone.
    if (hosts == PreviewHosts::public_and_loopback) {
        options.allow_address = [](const sockaddr* address, socklen_t length) {
            return is_public_address(address, length) || is_loopback_address(address, length);
        };
    }
    co_return json_record::write(co_await fetch_link_preview(std::move(url), std::move(options)));
}

}  // namespace

boost::asio::awaitable<LinkPreview> fetch_link_preview(std::string url,
                                                       LinkPreviewOptions options) {
    GuardedFetch fetch(std::move(options));
    // url is copied into the call because the card needs it again below.
    const Fetched page = co_await fetch.get(url, preview_page_limit, true);
    if (!is_html_content_type(page.response.content_type))
        throw Error("not html");
    PagePreview found = read_page_preview(page_text(page.response.body));
    // A site name or picture alone does not make a card.
    if (!found.title && !found.description)
        throw Error("no preview data");
    LinkPreview preview;
    // The card carries the address that was asked for, not the one reached after redirects; the
    // latter serves only to resolve the picture.
    preview.url = std::move(url);
    preview.title = std::move(found.title);
    preview.description = std::move(found.description);
    preview.site_name = std::move(found.site_name);
    // No picture named by the page leaves image unset, while a named one that could not be fetched
    // sets it to an empty string.
    if (found.image)
        preview.image = co_await picture_data_url(fetch, page.url, std::move(*found.image));
    co_return preview;
}

void register_link_preview_command(CommandHandlers& handlers, PreviewHosts hosts) {
    // hosts is captured by value because the handler outlives this call, and it is passed on as a
    // parameter so that the coroutine never reads the lambda's captures.
    handlers.add_async("fetch_link_preview", [hosts](std::shared_ptr<App>, CommandArgs args) {
        return fetch_link_preview_command(std::move(args), hosts);
    });
}

}  // namespace lumora
