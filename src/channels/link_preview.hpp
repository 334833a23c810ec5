#pragma once

#include <sys/socket.h>

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>

#include "common/json_record_table.hpp"
#include "net/public_address.hpp"

namespace lumora {

class CommandHandlers;

// The card of a web address in a message; at least one of title and description is set.
struct LinkPreview {
    std::string url;
    std::optional<std::string> title;
    std::optional<std::string> description;
    // The page's picture as a data: URL, fetched here so the page never loads an address a
    // web page chose; empty when it could not be fetched.
    std::optional<std::string> image;
    std::optional<std::string> site_name;
};

constexpr auto json_record_table(std::type_identity<LinkPreview>) {
    using namespace json_record;
    return table(
        Options{}, required("url", &LinkPreview::url), optional("title", &LinkPreview::title),
        optional("description", &LinkPreview::description), optional("image", &LinkPreview::image),
        optional("site_name", &LinkPreview::site_name));
}

inline constexpr std::size_t preview_picture_limit = std::size_t{2} << 20;
inline constexpr int preview_redirect_limit = 10;

struct LinkPreviewOptions {
    // Which addresses a fetch may connect to: the public internet only, unless a test
    // lets its loopback page server in.
    std::function<bool(const sockaddr* address, socklen_t length)> allow_address =
        is_public_address;
    // For the page with its redirects and the picture together.
    std::chrono::milliseconds time_limit{std::chrono::seconds(8)};
};

// Fetches the page at the address with a client of its own and reads its card. Fails with
// the HTTP client's text, "not html" or "no preview data".
boost::asio::awaitable<LinkPreview> fetch_link_preview(std::string url, LinkPreviewOptions options);

// Which hosts the command's fetches may reach. Loopback pages are for the program's
// real-window tests only: a normal start never lets a message's address reach this
// machine's own services.
enum class PreviewHosts { public_only, public_and_loopback };

void register_link_preview_command(CommandHandlers& handlers, PreviewHosts hosts);

}  // namespace lumora
