/*
 * Describes the channel and support commands as rows of a constant table and registers them in one
 * go. A row joins the HTTP method and path with the members sent, the error texts and, where the
 * result matters, an answer reader. Two small helpers build the texts, and the member arrays map
 * the page's argument names to the service's. A new command of this kind needs a row, not a
 * function.
 */
#include "channels/channel_commands.hpp"

#include "channels/answer_readers.hpp"
#include "channels/channel_records.hpp"
#include "server/rest_command.hpp"

namespace lumora {
namespace {

using namespace answer_readers;

// A listing answered with a refusal fails instead of answering an empty list, which would
// wipe what the page shows.
constexpr RestTexts listing(std::string_view transport, std::string_view refusal,
                            std::string_view parse) {
    // No data text is set, because data_list never fails on a bad `data` member: it answers an
    // empty list. Only a body that is not valid JSON needs wording, and that is the parse text.
    return {.transport = transport,
            .refusal_form = RefusalForm::body,
            .refusal = refusal,
            .parse = parse};
}

// The last two texts may be left out by commands that read no answer. data_record uses both: a
// create answer that is not JSON fails under "Parse channel", while one whose record lacks
// is_owner fails under "Parse channel data".
constexpr RestTexts change(std::string_view transport, std::string_view refusal,
                           std::string_view parse = {}, std::string_view data = {}) {
    return {.transport = transport,
            .refusal_form = RefusalForm::body,
            .refusal = refusal,
            .parse = parse,
            .data = data};
}

// `name` is the service's spelling and `key` the page's argument, so subscribedOnly travels as
// "subscribed". The limit has no key: the page cannot change it.
constexpr RestMember directory_query[] = {
    {.name = "subscribed", .key = "subscribedOnly", .kind = ArgKind::boolean},
    {.name = "search",
     .key = "search",
     .kind = ArgKind::optional_text,
     .when_absent = WhenAbsent::fallback},
    {.name = "limit", .kind = ArgKind::fixed, .text = "50"},
};
// The page size is fixed at 20 and only the offset comes from the page, so a caller stepping
// through posts asks for 0, 20, 40. Changing the limit means changing that step too.
constexpr RestMember posts_page[] = {
    {.name = "limit", .kind = ArgKind::fixed, .text = "20"},
    {.name = "offset", .key = "offset", .kind = ArgKind::count},
};
constexpr RestMember new_channel[] = {
    {.name = "name", .key = "name"},
    {.name = "description", .key = "description"},
    {.name = "avatar_url", .key = "avatarUrl"},
};
// An absent argument is left out of the body instead of being sent empty. A call with only a name
// therefore sends only the name and says nothing about the description.
constexpr RestMember channel_change[] = {
    {.name = "name",
     .key = "name",
     .kind = ArgKind::optional_text,
     .when_absent = WhenAbsent::left_out},
    {.name = "description",
     .key = "description",
     .kind = ArgKind::optional_text,
     .when_absent = WhenAbsent::left_out},
};
// A post sent without contentType goes out with content_type "text".
constexpr RestMember new_post[] = {
    {.name = "content", .key = "content"},
    {.name = "content_type",
     .key = "contentType",
     .kind = ArgKind::optional_text,
     .when_absent = WhenAbsent::fallback,
     .text = "text"},
};
constexpr RestMember support_message[] = {{.name = "message", .key = "message"}};

// Names in braces in a path use the page's spelling, such as channelId. Rows without an answer
// reader give no parse text, since nothing of the body is read. The list rows use data_list, where
// one malformed channel empties the whole list; the support history passes `data` on untouched.
constexpr RestCommand channel_commands[] = {
    {.name = "server_get_channels",
     .method = "GET",
     .path = "/api/v1/channels",
     .query = directory_query,
     .texts = listing("Get channels", "Get channels error", "Parse channels"),
     .answer = data_list<Channel>},
    {.name = "server_get_my_channels",
     .method = "GET",
     .path = "/api/v1/channels/my",
     .texts = listing("Get my channels", "Get my channels error", "Parse my channels"),
     .answer = data_list<Channel>},
    {.name = "server_get_channel_posts",
     .method = "GET",
     .path = "/api/v1/channels/{channelId}/posts",
     .query = posts_page,
     .texts = listing("Get posts", "Get posts error", "Parse posts"),
     .answer = data_list<ChannelPost>},
    {.name = "server_create_channel",
     .method = "POST",
     .path = "/api/v1/channels",
     .body = RestBody::members,
     .members = new_channel,
     .texts =
         change("Create channel", "Create channel error", "Parse channel", "Parse channel data"),
     .answer = data_record<Channel>},
    {.name = "server_patch_channel",
     .method = "PATCH",
     .path = "/api/v1/channels/{channelId}",
     .body = RestBody::members,
     .members = channel_change,
     .texts = change("Patch channel", "Patch channel error", "Parse channel", "Parse channel data"),
     .answer = data_record<Channel>},
    {.name = "server_post_channel",
     .method = "POST",
     .path = "/api/v1/channels/{channelId}/posts",
     .body = RestBody::members,
     .members = new_post,
     .texts = change("Create post", "Post error", "Parse post", "Parse post data"),
     .answer = data_record<ChannelPost>},
    {.name = "server_subscribe_channel",
     .method = "POST",
     .path = "/api/v1/channels/{channelId}/subscribe",
     .body = RestBody::empty_object,
     .texts = change("Subscribe", "Subscribe error")},
    {.name = "server_unsubscribe_channel",
     .method = "POST",
     .path = "/api/v1/channels/{channelId}/unsubscribe",
     .body = RestBody::empty_object,
     .texts = change("Unsubscribe", "Unsubscribe error")},
    {.name = "server_delete_channel_post",
     .method = "DELETE",
     .path = "/api/v1/channels/{channelId}/posts/{postId}",
     .texts = change("Delete post", "Delete post error")},
    {.name = "server_delete_channel",
     .method = "DELETE",
     .path = "/api/v1/channels/{channelId}",
     .texts = change("Delete channel", "Delete channel error")},
    {.name = "get_support_history",
     .method = "GET",
     .path = "/api/v1/support/my",
     .texts = change("Support history", "Support history error", "Support history parse"),
     .answer = data_raw},
    {.name = "send_support_message",
     .method = "POST",
     .path = "/api/v1/support",
     .body = RestBody::members,
     .members = support_message,
     .texts = change("Send support", "Send support error")},
};

}  // namespace

void register_channel_commands(CommandHandlers& handlers) {
    // The table has static storage, so its rows remain valid for the handlers after this function
    // returns.
    register_rest_commands(handlers, channel_commands);
}

}  // namespace lumora
