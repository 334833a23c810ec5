#include "channels/channel_commands.hpp"

#include <string>

#include "channels/answer_readers.hpp"
#include "channels/channel_records.hpp"
#include "channels/rest_command.hpp"
#include "net/rest_conventions.hpp"

namespace lumora {
namespace {

using nlohmann::json;
using namespace answer_readers;

RequestParts nothing(const CommandArgs&) {
    return {};
}

RequestParts channel_only(const CommandArgs& args) {
    RequestParts parts;
    parts.path_values = {args.text("channelId")};
    return parts;
}

RequestParts channel_with_empty_body(const CommandArgs& args) {
    RequestParts parts = channel_only(args);
    parts.body = json::object();
    return parts;
}

RequestParts channel_directory(const CommandArgs& args) {
    const bool subscribed_only = args.boolean("subscribedOnly");
    const std::string search = args.optional_text("search").value_or("");
    RequestParts parts;
    parts.query = std::string("subscribed=") + (subscribed_only ? "true" : "false") +
                  "&search=" + encode_form_value(search) + "&limit=50";
    return parts;
}

RequestParts channel_posts(const CommandArgs& args) {
    RequestParts parts = channel_only(args);
    parts.query = "limit=20&offset=" + std::to_string(args.u32("offset"));
    return parts;
}

RequestParts new_channel(const CommandArgs& args) {
    RequestParts parts;
    parts.body = json{{"name", args.text("name")},
                      {"description", args.text("description")},
                      {"avatar_url", args.text("avatarUrl")}};
    return parts;
}

RequestParts channel_change(const CommandArgs& args) {
    RequestParts parts = channel_only(args);
    json body = json::object();
    if (auto name = args.optional_text("name"))
        body["name"] = std::move(*name);
    if (auto description = args.optional_text("description"))
        body["description"] = std::move(*description);
    parts.body = std::move(body);
    return parts;
}

RequestParts new_post(const CommandArgs& args) {
    RequestParts parts = channel_only(args);
    parts.body = json{{"content", args.text("content")},
                      {"content_type", args.optional_text("contentType").value_or("text")}};
    return parts;
}

RequestParts post_of_channel(const CommandArgs& args) {
    RequestParts parts;
    parts.path_values = {args.text("channelId"), args.text("postId")};
    return parts;
}

RequestParts support_message(const CommandArgs& args) {
    RequestParts parts;
    parts.body = json{{"message", args.text("message")}};
    return parts;
}

// A listing answered with a refusal fails instead of answering an empty list, which would
// wipe what the page shows.
constexpr CallTexts listing(std::string_view transport, std::string_view refusal,
                            std::string_view parse) {
    return {transport, refusal, RefusalForm::body, parse, {}};
}

constexpr CallTexts change(std::string_view transport, std::string_view refusal,
                           std::string_view parse = {}, std::string_view data = {}) {
    return {transport, refusal, RefusalForm::body, parse, data};
}

constexpr RestCommand channel_commands[] = {
    {"server_get_channels", "GET", "/api/v1/channels", channel_directory,
     listing("Get channels", "Get channels error", "Parse channels"), data_list<Channel>},
    {"server_get_my_channels", "GET", "/api/v1/channels/my", nothing,
     listing("Get my channels", "Get my channels error", "Parse my channels"), data_list<Channel>},
    {"server_get_channel_posts", "GET", "/api/v1/channels/{}/posts", channel_posts,
     listing("Get posts", "Get posts error", "Parse posts"), data_list<ChannelPost>},
    {"server_create_channel", "POST", "/api/v1/channels", new_channel,
     change("Create channel", "Create channel error", "Parse channel", "Parse channel data"),
     data_record<Channel>},
    {"server_patch_channel", "PATCH", "/api/v1/channels/{}", channel_change,
     change("Patch channel", "Patch channel error", "Parse channel", "Parse channel data"),
     data_record<Channel>},
    {"server_post_channel", "POST", "/api/v1/channels/{}/posts", new_post,
     change("Create post", "Post error", "Parse post", "Parse post data"),
     data_record<ChannelPost>},
    {"server_subscribe_channel", "POST", "/api/v1/channels/{}/subscribe", channel_with_empty_body,
     change("Subscribe", "Subscribe error"), nullptr},
    {"server_unsubscribe_channel", "POST", "/api/v1/channels/{}/unsubscribe",
     channel_with_empty_body, change("Unsubscribe", "Unsubscribe error"), nullptr},
    {"server_delete_channel_post", "DELETE", "/api/v1/channels/{}/posts/{}", post_of_channel,
     change("Delete post", "Delete post error"), nullptr},
    {"server_delete_channel", "DELETE", "/api/v1/channels/{}", channel_only,
     change("Delete channel", "Delete channel error"), nullptr},
    {"get_support_history", "GET", "/api/v1/support/my", nothing,
     change("Support history", "Support history error", "Support history parse"), data_raw},
    {"send_support_message", "POST", "/api/v1/support", support_message,
     change("Send support", "Send support error"), nullptr},
};

}  // namespace

void register_channel_commands(CommandHandlers& handlers) {
    register_rest_commands(handlers, channel_commands);
}

}  // namespace lumora
