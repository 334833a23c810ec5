/*
 * Sends one file to a channel as a multipart form, which the REST table's JSON rows do not cover.
 * The arguments become a request holding only a path, then the connected client supplies the
 * address, the token and the HTTP connection, and the reply is reduced to the new record.
 */
#include "org/org_upload_command.hpp"

#include <nlohmann/json.hpp>
#include <string>

#include "app/app.hpp"
#include "app/command_args.hpp"
#include "app/command_handlers.hpp"
#include "common/error.hpp"
#include "common/json_depth.hpp"
#include "net/http_client.hpp"
#include "net/rest_conventions.hpp"
#include "org/org_answers.hpp"
#include "server/rest_command.hpp"
#include "server/server_client.hpp"

namespace lumora {
namespace {

using nlohmann::ordered_json;

// The request read from the arguments, before anything else is looked at.
HttpRequest upload_request(const CommandArgs& args) {
    HttpRequest request;
    request.method = "POST";
    const std::string org = args.text("orgId");
    const std::string channel = args.text("channelId");
    // The base is empty, so this is only the path until the command passes it through client->url.
    request.url = api_url("", "/api/v1/orgs/{orgId}/channels/{channelId}/files",
                          {{"orgId", org}, {"channelId", channel}});
    request.form_file =
        FormFile{"file", args.text("fileName"), args.text("mimeType"), args.bytes("data")};
    return request;
}

boost::asio::awaitable<ordered_json> server_upload_org_file(std::shared_ptr<App> app,
                                                            CommandArgs args) {
    // Read first, so a bad argument is reported before a missing connection.
    HttpRequest request = upload_request(args);
    const auto client = require_org_client(*app);
    request.url = client->url(request.url);
    request.headers.emplace_back("Authorization", "Bearer " + client->require_token());
    const HttpResponse response = co_await client->http().send(std::move(request));
    // Any 2xx status passes: 201 is accepted, 302 fails with the body's text.
    if (response.status < 200 || response.status > 299)
        throw Error("Upload failed: " + body_text(response.body));
    co_return answered_record(parse_untrusted_json(response.body));
}

}  // namespace

void register_org_upload_command(CommandHandlers& handlers) {
    handlers.add_async("server_upload_org_file", server_upload_org_file);
}

}  // namespace lumora
