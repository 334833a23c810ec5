#include "org/org_file_content_command.hpp"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>

#include "app/app.hpp"
#include "app/command_args.hpp"
#include "app/command_handlers.hpp"
#include "common/base64.hpp"
#include "common/error.hpp"
#include "net/endpoint_policy.hpp"
#include "net/http_client.hpp"
#include "net/rest_conventions.hpp"
#include "org/org_answers.hpp"
#include "server/server_client.hpp"

namespace lumora {
namespace {

using nlohmann::ordered_json;

// As large as the page lets an upload be.
constexpr std::size_t file_content_limit = std::size_t{100} << 20;

bool same_origin(const ServiceUrl& a, const ServiceUrl& b) {
    return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

// The address is the service's own, so the session's token may go with it; the
// record's address comes from the service, and a token sent to wherever it
// pointed would be handed to that host.
void require_service_origin(const std::string& url, const ServerClient& client) {
    ServiceUrl file;
    try {
        file = parse_service_url(url);
    } catch (const Error&) {
        throw Error("The file is not on the service");
    }
    if (!same_origin(file, parse_service_url(client.options().rest_base)))
        throw Error("The file is not on the service");
}

boost::asio::awaitable<ordered_json> server_get_org_file_content(std::shared_ptr<App> app,
                                                                 CommandArgs args) {
    const std::string url = args.text("url");
    const auto client = require_org_client(*app);
    const std::string token = client->require_token();
    require_service_origin(url, *client);
    const HttpResponse response =
        co_await client->send("GET", url, std::nullopt, token, file_content_limit);
    if (response.status < 200 || response.status > 299)
        throw Error("Download failed: " + status_text(response.status));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(response.body.data());
    co_return base64_encode(std::span(bytes, response.body.size()));
}

}  // namespace

void register_org_file_content_command(CommandHandlers& handlers) {
    handlers.add_async("server_get_org_file_content", server_get_org_file_content);
}

}  // namespace lumora
