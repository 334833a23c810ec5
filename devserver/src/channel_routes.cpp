// Public channels: a directory with search and subscriptions; only the owner changes a
// channel or its posts.
#include <algorithm>
#include <cctype>
#include <set>

#include "json_io.hpp"
#include "query_values.hpp"
#include "routes.hpp"

namespace lumora::devserver {
namespace {

using nlohmann::json;

// Upper bound handed to query_count for the page size of both channels and posts.
constexpr std::int64_t most_listed = 100;

// is_subscribed and is_owner depend on the viewer, so this object must be built anew for each user
// and not shared. The owner's nickname is looked up at the time of the call and is empty when no
// account is found.
json channel_json(ServiceState& state, const ChannelEntry& channel, const std::string& viewer) {
    const Account* owner = state.find_account(channel.owner_pk);
    return json{{"id", channel.id},
                {"owner_pk", channel.owner_pk},
                {"owner_nickname", owner ? owner->nickname : std::string()},
                {"name", channel.name},
                {"description", channel.description},
                {"avatar_url", channel.avatar_url},
                {"subscriber_count", channel.subscribers.size()},
                {"is_verified", channel.verified},
                {"is_subscribed", channel.subscribers.contains(viewer)},
                {"is_owner", channel.owner_pk == viewer},
                {"created_at", utc_text(channel.created_at)}};
}

// Nothing here depends on the viewer, so create_post can send one object to all subscribers. The
// channel's id and name are included because a pushed post arrives without its channel.
json post_json(const ChannelEntry& channel, const ChannelPostEntry& post) {
    return json{{"id", post.id},
                {"channel_id", channel.id},
                {"channel_name", channel.name},
                {"author_pk", post.author_pk},
                {"content", post.content},
                {"content_type", post.content_type},
                {"view_count", post.view_count},
                {"created_at", utc_text(post.created_at)}};
}

// Goes through unsigned char since std::tolower is undefined for negative values.
std::string ascii_lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Answers 404 for an unknown id. The reference points into the map and stays valid while other
// channels come and go, until this one is erased.
ChannelEntry& find_channel(ServiceState& state, const std::string& id) {
    const auto it = state.channel_board.channels.find(id);
    if (it == state.channel_board.channels.end())
        throw ApiError(404, "channel not found");
    return it->second;
}

// The guard in front of every change to a channel or its posts. An unknown id gives 404 before
// ownership is looked at, and a channel of someone else gives 403.
ChannelEntry& owned_channel(ServiceState& state, const std::string& id, const Account& account) {
    ChannelEntry& channel = find_channel(state, id);
    if (channel.owner_pk != account.public_key)
        throw ApiError(403, "only the channel's owner may do this");
    return channel;
}

// Shared by creating and renaming, so neither can leave a channel with an empty name. Only the
// empty string is refused: a name of spaces passes.
std::string channel_name(const json& body) {
    std::string name = required_string(body, "name");
    if (name.empty())
        throw ApiError(400, "a channel needs a name");
    return name;
}

// Lists channels in the order of their ids, optionally narrowed to the caller's subscriptions and
// to names containing the search text.
HttpResponse list_channels(ServiceState& state, const HttpRequest& request, const PathParams&) {
    const Account& account = state.authenticate(request);
    const std::string subscribed = query_text(request, "subscribed");
    if (!subscribed.empty() && subscribed != "true" && subscribed != "false")
        throw ApiError(400, "subscribed must be true or false");
    // Both sides are lowered before comparing, so "NEWS" finds "Daily news". Only the name is
    // searched, not the description.
    const std::string search = ascii_lower(query_text(request, "search"));
    const std::int64_t limit = query_count(request, "limit", 50, most_listed);
    json list = json::array();
    for (const auto& [id, channel] : state.channel_board.channels) {
        // Counts the channels accepted so far, not those examined, so filtered-out channels don't
        // use up the limit.
        if (static_cast<std::int64_t>(list.size()) == limit)
            break;
        // Only "true" narrows the list; "false" and leaving the parameter out have the same
        // effect.
        if (subscribed == "true" && !channel.subscribers.contains(account.public_key))
            continue;
        if (!search.empty() && ascii_lower(channel.name).find(search) == std::string::npos)
            continue;
        list.push_back(channel_json(state, channel, account.public_key));
    }
    return json_response(json{{"data", list}});
}

// Goes by ownership, not subscription: a channel the caller merely subscribes to is left out.
// Unlike list_channels it sets no limit.
HttpResponse my_channels(ServiceState& state, const HttpRequest& request, const PathParams&) {
    const Account& account = state.authenticate(request);
    json list = json::array();
    for (const auto& [id, channel] : state.channel_board.channels) {
        if (channel.owner_pk == account.public_key)
            list.push_back(channel_json(state, channel, account.public_key));
    }
    return json_response(json{{"data", list}});
}

HttpResponse create_channel(ServiceState& state, const HttpRequest& request, const PathParams&) {
    const Account& account = state.authenticate(request);
    const json body = object_body(request);
    ChannelEntry channel;
    // Validated before next_id is called, so a refused name doesn't use up an id. The owner isn't
    // added to the subscribers, so a new channel starts with a count of 0.
    channel.name = channel_name(body);
    channel.description = optional_string(body, "description").value_or("");
    channel.avatar_url = optional_string(body, "avatar_url").value_or("");
    channel.id = state.next_id();
    channel.owner_pk = account.public_key;
    channel.created_at = state.clock.now();
    // The map's key is copied from channel.id before the channel itself is moved in, as a pair
    // builds its first member first. From here on the entry is read through the iterator, since
    // the local channel has been moved from.
    const auto& [it, added] = state.channel_board.channels.emplace(channel.id, std::move(channel));
    return json_response(json{{"data", channel_json(state, it->second, account.public_key)}});
}

HttpResponse patch_channel(ServiceState& state, const HttpRequest& request,
                           const PathParams& params) {
    const Account& account = state.authenticate(request);
    const json body = object_body(request);
    ChannelEntry& channel = owned_channel(state, params[0], account);
    // A field missing from the body keeps its value; a name that is present must pass the same
    // check as at creation.
    if (body.contains("name"))
        channel.name = channel_name(body);
    if (auto description = optional_string(body, "description"))
        channel.description = std::move(*description);
    return json_response(json{{"data", channel_json(state, channel, account.public_key)}});
}

HttpResponse delete_channel(ServiceState& state, const HttpRequest& request,
                            const PathParams& params) {
    const Account& account = state.authenticate(request);
    // Called for its checks alone: it throws unless the channel exists and belongs to the caller,
    // so the erase below always has an entry to remove.
    owned_channel(state, params[0], account);
    state.channel_board.channels.erase(params[0]);
    return ok_response();
}

// The owner and the subscribers, the one who changed it excepted, hear the new count.
void tell_subscriber_count(ServiceState& state, const ChannelEntry& channel,
                           const std::string& changed_by) {
    const json count{{"channel_id", channel.id}, {"subscriber_count", channel.subscribers.size()}};
    // A set, so an owner who also subscribes is told once. With two subscribers and an owner
    // outside the list, a third key subscribing gives a count of 3 and three messages: the two
    // earlier subscribers and the owner, but not the newcomer.
    std::set<std::string> told = channel.subscribers;
    told.insert(channel.owner_pk);
    told.erase(changed_by);
    for (const std::string& key : told)
        state.relay.send_live(key, "channel_subscribers", count);
}

// Subscribing twice is harmless: insert reports whether the key was new, and only then is the
// changed count sent. The answer is the same either way.
HttpResponse subscribe(ServiceState& state, const HttpRequest& request, const PathParams& params) {
    const Account& account = state.authenticate(request);
    ChannelEntry& channel = find_channel(state, params[0]);
    if (channel.subscribers.insert(account.public_key).second)
        tell_subscriber_count(state, channel, account.public_key);
    return ok_response();
}

HttpResponse unsubscribe(ServiceState& state, const HttpRequest& request,
                         const PathParams& params) {
    const Account& account = state.authenticate(request);
    ChannelEntry& channel = find_channel(state, params[0]);
    // erase returns how many keys it removed, 0 or 1, so a caller who wasn't subscribed still gets
    // an ok answer and nobody is told of a change.
    if (channel.subscribers.erase(account.public_key) > 0)
        tell_subscriber_count(state, channel, account.public_key);
    return ok_response();
}

// Newest first, a page at a time.
HttpResponse list_posts(ServiceState& state, const HttpRequest& request, const PathParams& params) {
    // Called only to refuse requests that aren't signed in; any account may read any channel's
    // posts.
    state.authenticate(request);
    const ChannelEntry& channel = find_channel(state, params[0]);
    const std::int64_t limit = query_count(request, "limit", 20, most_listed);
    const auto offset =
        static_cast<std::size_t>(query_count(request, "offset", 0, std::int64_t{1} << 32));
    json list = json::array();
    const auto& posts = channel.posts;
    // Posts are stored oldest first, so the index runs back from the end. With 5 posts, offset 2
    // and limit 2 it takes indexes 2 and 1. Testing skipped against the size first keeps the
    // unsigned subtraction from wrapping, also for an empty channel or an offset past the end. The
    // offset counts from the newest post, so one added between two requests moves the later pages
    // along by one.
    for (std::size_t skipped = offset;
         skipped < posts.size() && static_cast<std::int64_t>(list.size()) < limit; ++skipped) {
        list.push_back(post_json(channel, posts[posts.size() - 1 - skipped]));
    }
    return json_response(json{{"data", list}});
}

// Stores the owner's post and pushes it to the connected subscribers; the author gets the same
// object as the answer.
HttpResponse create_post(ServiceState& state, const HttpRequest& request,
                         const PathParams& params) {
    const Account& account = state.authenticate(request);
    const json body = object_body(request);
    ChannelEntry& channel = owned_channel(state, params[0], account);
    ChannelPostEntry post;
    post.content = required_string(body, "content");
    if (post.content.empty())
        throw ApiError(400, "a post needs content");
    post.content_type = optional_string(body, "content_type").value_or("text");
    post.id = state.next_id();
    post.author_pk = account.public_key;
    post.created_at = state.clock.now();
    // Appending keeps the posts oldest first, which list_posts relies on. The local post is moved
    // from here, so the JSON is built from the stored copy.
    channel.posts.push_back(std::move(post));
    const json posted = post_json(channel, channel.posts.back());
    // The subscribers who are connected see it at once; the others when they read the channel.
    for (const std::string& key : channel.subscribers) {
        // An owner who subscribes to the channel already receives the post in the reply, so it
        // isn't pushed to them as well.
        if (key != account.public_key)
            state.relay.send_live(key, "channel_post", posted);
    }
    return json_response(json{{"data", posted}});
}

HttpResponse delete_post(ServiceState& state, const HttpRequest& request,
                         const PathParams& params) {
    const Account& account = state.authenticate(request);
    ChannelEntry& channel = owned_channel(state, params[0], account);
    // The first path parameter is the channel and the second the post. Only this channel's posts
    // are searched, so the id of a post elsewhere gives 404.
    const auto it = std::find_if(channel.posts.begin(), channel.posts.end(),
                                 [&](const ChannelPostEntry& p) { return p.id == params[1]; });
    if (it == channel.posts.end())
        throw ApiError(404, "post not found");
    // Erasing from the vector keeps the remaining posts in order.
    channel.posts.erase(it);
    return ok_response();
}

}  // namespace

void add_channel_routes(Router& router, ServiceState& state) {
    router.add("GET", "/api/v1/channels", on_state(state, list_channels));
    router.add("POST", "/api/v1/channels", on_state(state, create_channel));
    // No GET route here takes a channel's id in this position, so "my" can't be confused with one.
    router.add("GET", "/api/v1/channels/my", on_state(state, my_channels));
    router.add("PATCH", "/api/v1/channels/{}", on_state(state, patch_channel));
    router.add("DELETE", "/api/v1/channels/{}", on_state(state, delete_channel));
    router.add("POST", "/api/v1/channels/{}/subscribe", on_state(state, subscribe));
    router.add("POST", "/api/v1/channels/{}/unsubscribe", on_state(state, unsubscribe));
    router.add("GET", "/api/v1/channels/{}/posts", on_state(state, list_posts));
    router.add("POST", "/api/v1/channels/{}/posts", on_state(state, create_post));
    router.add("DELETE", "/api/v1/channels/{}/posts/{}", on_state(state, delete_post));
}

}  // namespace lumora::devserver
