// The conversation of an organisation channel: messages, reactions, the pin, threads,
// and the organisation's activity feed.
#include <algorithm>

#include "json_io.hpp"
#include "org_state.hpp"
#include "routes.hpp"

namespace lumora::devserver {
namespace {

using nlohmann::json;

// References into the service state, valid for the request that obtained them. Appending a message
// does not disturb the channel reference, but it can invalidate references to single messages.
struct ChannelAccess {
    const Account& account;
    Organisation& org;
    OrgChannel& channel;
};

// Every channel route passes through here before touching messages: params[0] names the
// organisation and params[1] the channel. A message id, where the route has one, is params[2].
ChannelAccess channel_access(ServiceState& state, const HttpRequest& request,
                             const PathParams& params) {
    const OrgCaller caller = org_caller(state, request, params[0]);
    return ChannelAccess{caller.account, caller.org, org_channel(caller.org, params[1])};
}

// Newest first, a page of the messages that pass the filter.
template <class Filter>
json message_page(ServiceState& state, const OrgChannel& channel, const std::string& viewer,
                  Page page, Filter keep) {
    json list = json::array();
    std::size_t skipped = 0;
    for (auto it = channel.messages.rbegin(); it != channel.messages.rend(); ++it) {
        // Tested before anything is added, so a limit of 0 gives an empty page.
        if (list.size() == page.limit)
            break;
        if (!keep(*it))
            continue;
        // Only messages that passed the filter count towards the offset. With A, B, C and D all
        // passing, an offset of 1 and a limit of 2 skip D and return C, then B.
        if (skipped++ < page.offset)
            continue;
        list.push_back(message_json(state, *it, viewer));
    }
    return list;
}

// The message is rendered anew for each member because its JSON depends on the viewer.
void tell_message(ServiceState& state, const Organisation& org, std::string_view type,
                  const OrgMessage& message) {
    tell_each_member(state, org, type, [&](const std::string& member) {
        return message_json(state, message, member);
    });
}

// The common path for channel messages and thread replies. The caller supplies content, type and
// any link to another message; identity, channel, author and time are set here and overwrite what
// the caller had. The returned reference points into the channel's messages and must not be used
// after another append.
const OrgMessage& post(ServiceState& state, ChannelAccess& access, OrgMessage message) {
    message.id = state.next_id();
    message.channel_id = access.channel.id;
    message.sender_pk = access.account.public_key;
    message.created_at = state.clock.now();
    // Thrown before the append, so a rejected message is neither stored, announced nor recorded as
    // activity.
    if (message.content.empty())
        throw ApiError(400, "a message needs content");
    // The local message is moved from here; everything below reads the stored one.
    access.channel.messages.push_back(std::move(message));
    const OrgMessage& posted = access.channel.messages.back();
    tell_message(state, access.org, "org_message", posted);
    record_activity(state, access.org, "message", posted.sender_pk, posted.channel_id,
                    posted.content.substr(0, 120));
    return posted;
}

HttpResponse list_messages(ServiceState& state, const HttpRequest& request,
                           const PathParams& params) {
    const ChannelAccess access = channel_access(state, request, params);
    // Thread replies are left out and reached through list_thread. A message with only reply_to_id
    // set is an ordinary channel message and stays in the list.
    const json list =
        message_page(state, access.channel, access.account.public_key, page_of(request.query),
                     [](const OrgMessage& m) { return !m.thread_parent_id; });
    return json_response(json{{"data", list}});
}

HttpResponse send_message(ServiceState& state, const HttpRequest& request,
                          const PathParams& params) {
    ChannelAccess access = channel_access(state, request, params);
    const json body = object_body(request);
    OrgMessage message;
    message.content = required_string(body, "content");
    message.type = required_string(body, "type");
    message.reply_to_id = optional_string(body, "reply_to_id");
    // The result is discarded: the lookup is there to refuse a reply to a message this channel
    // does not hold, before anything is posted.
    if (message.reply_to_id)
        channel_message(access.channel, *message.reply_to_id);
    const OrgMessage& posted = post(state, access, std::move(message));
    return json_response(json{{"data", message_json(state, posted, access.account.public_key)}});
}

// Only the author changes or removes a message; an admin or the owner may remove any.
OrgMessage& own_message(ChannelAccess& access, const std::string& message_id, bool removing) {
    OrgMessage& message = channel_message(access.channel, message_id);
    // Comes before the permission checks, so a deleted message answers 404 to its author and to
    // admins alike.
    if (message.deleted)
        throw ApiError(404, "message not found");
    if (message.sender_pk == access.account.public_key)
        return message;
    // Reached only by someone other than the author. The role opens removal but never editing: an
    // owner editing another member's message gets a 403.
    if (removing)
        require_role(access.org, access.account.public_key, {org_owner, org_admin});
    else
        throw ApiError(403, "only the author can edit a message");
    return message;
}

HttpResponse edit_message(ServiceState& state, const HttpRequest& request,
                          const PathParams& params) {
    ChannelAccess access = channel_access(state, request, params);
    const std::string content = required_string(object_body(request), "content");
    if (content.empty())
        throw ApiError(400, "a message needs content");
    // The content has been validated by now, so once this returns nothing is left to refuse and
    // the message can be changed in place.
    OrgMessage& message = own_message(access, params[2], false);
    message.content = content;
    message.edited = true;
    tell_message(state, access.org, "org_message_updated", message);
    return json_response(json{{"data", message_json(state, message, access.account.public_key)}});
}

HttpResponse delete_message(ServiceState& state, const HttpRequest& request,
                            const PathParams& params) {
    ChannelAccess access = channel_access(state, request, params);
    OrgMessage& message = own_message(access, params[2], true);
    // The message is marked and emptied but stays in the list, so its id can still be found, for
    // example as the parent of a thread.
    message.deleted = true;
    message.content.clear();
    message.reactions.clear();
    // A pin must not outlast its message. With nothing pinned, the empty optional compares unequal
    // and is left alone.
    if (access.channel.pinned_message_id == message.id)
        access.channel.pinned_message_id.reset();
    // One payload serves all members, as it carries only ids and nothing that depends on the
    // viewer.
    tell_members(state, access.org, "org_message_deleted",
                 json{{"message_id", message.id}, {"channel_id", access.channel.id}});
    return ok_response();
}

// Adds or removes the caller's own reaction, then sends every member the full reaction state as
// that member sees it. Receivers can therefore replace what they hold instead of applying a
// difference.
HttpResponse change_reaction(ServiceState& state, ChannelAccess& access,
                             const std::string& message_id, const std::string& emoji, bool adding) {
    // The limit counts bytes, not characters: 64 bytes hold 16 code points of four bytes each,
    // which leaves room for emoji joined from several.
    if (emoji.empty() || emoji.size() > 64)
        throw ApiError(400, "emoji must be 1 to 64 bytes");
    OrgMessage& message = channel_message(access.channel, message_id);
    if (message.deleted)
        throw ApiError(404, "message not found");
    if (adding) {
        // The index operator creates the entry on the first use of an emoji.
        message.reactions[emoji].insert(access.account.public_key);
    } else if (const auto it = message.reactions.find(emoji); it != message.reactions.end()) {
        it->second.erase(access.account.public_key);
        // An emoji nobody uses any more loses its entry, so no reaction with zero people is left
        // behind. Removing an emoji that was never there is not an error; the unchanged state is
        // sent and returned.
        if (it->second.empty())
            message.reactions.erase(it);
    }
    tell_each_member(state, access.org, "org_reaction", [&](const std::string& member) {
        return json{{"message_id", message.id},
                    {"channel_id", access.channel.id},
                    {"reactions", reactions_json(message, member)}};
    });
    return json_response(json{{"data", reactions_json(message, access.account.public_key)}});
}

HttpResponse react(ServiceState& state, const HttpRequest& request, const PathParams& params) {
    ChannelAccess access = channel_access(state, request, params);
    const std::string emoji = required_string(object_body(request), "emoji");
    return change_reaction(state, access, params[2], emoji, true);
}

// The emoji is the last path segment, params[3], so the request needs no body.
HttpResponse unreact(ServiceState& state, const HttpRequest& request, const PathParams& params) {
    ChannelAccess access = channel_access(state, request, params);
    return change_reaction(state, access, params[2], params[3], false);
}

// Null when nothing is pinned. Otherwise the search result is dereferenced without a test, which
// relies on a pinned id always naming a message still in the list: pin takes the id from a message
// it has just found, and deletion keeps the entry and clears the pin.
json pin_json(ServiceState& state, const OrgChannel& channel, const std::string& viewer) {
    if (!channel.pinned_message_id)
        return nullptr;
    const auto it =
        std::find_if(channel.messages.begin(), channel.messages.end(),
                     [&](const OrgMessage& m) { return m.id == channel.pinned_message_id; });
    return json{{"channel_id", channel.id}, {"message", message_json(state, *it, viewer)}};
}

// Reads the channel's current pin, so it must be called after the change. After unpin the members
// receive a null pin.
void tell_pin(ServiceState& state, const Organisation& org, const OrgChannel& channel) {
    tell_each_member(state, org, "org_pin_update", [&](const std::string& member) {
        return json{{"channel_id", channel.id}, {"pin", pin_json(state, channel, member)}};
    });
}

HttpResponse get_pin(ServiceState& state, const HttpRequest& request, const PathParams& params) {
    const ChannelAccess access = channel_access(state, request, params);
    return json_response(
        json{{"data", pin_json(state, access.channel, access.account.public_key)}});
}

HttpResponse pin(ServiceState& state, const HttpRequest& request, const PathParams& params) {
    ChannelAccess access = channel_access(state, request, params);
    const std::string message_id = required_string(object_body(request), "message_id");
    // Reading the pin is open to whoever can access the channel; changing it asks for full
    // membership, here and in unpin.
    require_full_member(access.org, access.account.public_key);
    const OrgMessage& message = channel_message(access.channel, message_id);
    if (message.deleted)
        throw ApiError(404, "message not found");
    // A channel has a single pin, so this replaces an earlier one without asking.
    access.channel.pinned_message_id = message.id;
    tell_pin(state, access.org, access.channel);
    return json_response(
        json{{"data", pin_json(state, access.channel, access.account.public_key)}});
}

HttpResponse unpin(ServiceState& state, const HttpRequest& request, const PathParams& params) {
    ChannelAccess access = channel_access(state, request, params);
    require_full_member(access.org, access.account.public_key);
    // Unpinning when nothing is pinned succeeds as well and still sends the update.
    access.channel.pinned_message_id.reset();
    tell_pin(state, access.org, access.channel);
    return ok_response();
}

HttpResponse list_thread(ServiceState& state, const HttpRequest& request,
                         const PathParams& params) {
    const ChannelAccess access = channel_access(state, request, params);
    // Looking the parent up first separates an unknown message from one that merely has no
    // replies, which gives an empty list.
    const std::string parent = channel_message(access.channel, params[2]).id;
    // Pages are counted from the newest reply and each page is turned round afterwards. With
    // replies 1 to 5 and a limit of 2, offset 0 returns 4, 5 and offset 2 returns 2, 3.
    json list =
        message_page(state, access.channel, access.account.public_key, page_of(request.query),
                     [&](const OrgMessage& m) { return m.thread_parent_id == parent; });
    // A thread reads in the order it was written.
    std::reverse(list.begin(), list.end());
    return json_response(json{{"data", list}});
}

HttpResponse send_thread_message(ServiceState& state, const HttpRequest& request,
                                 const PathParams& params) {
    ChannelAccess access = channel_access(state, request, params);
    const json body = object_body(request);
    const OrgMessage& parent = channel_message(access.channel, params[2]);
    // Keeps threads one level deep: a message that is itself a thread reply cannot become a
    // parent.
    if (parent.thread_parent_id)
        throw ApiError(400, "a reply has no thread of its own");
    OrgMessage message;
    message.content = required_string(body, "content");
    message.type = required_string(body, "type");
    message.thread_parent_id = parent.id;
    // Copied because parent refers into the message list that post appends to, and may no longer
    // be valid afterwards. The posted id is copied for the same reason of not holding on to
    // references.
    const std::string parent_id = parent.id;
    const std::string posted_id = post(state, access, std::move(message)).id;
    // Found again: the post may have moved the channel's messages.
    OrgMessage& counted = channel_message(access.channel, parent_id);
    counted.reply_count += 1;
    // Members get two frames for a reply: org_message for the reply itself, then this one, which
    // carries the parent with its new count.
    tell_message(state, access.org, "org_message_updated", counted);
    const OrgMessage& posted = channel_message(access.channel, posted_id);
    return json_response(json{{"data", message_json(state, posted, access.account.public_key)}});
}

HttpResponse list_activity(ServiceState& state, const HttpRequest& request,
                           const PathParams& params) {
    const auto [account, org] = org_caller(state, request, params[0]);
    const auto seen = org.activity_read.find(account.public_key);
    // The number of activity entries the caller had seen when last marking them read; 0 for
    // someone who never did.
    const std::size_t read = seen == org.activity_read.end() ? 0 : seen->second;
    json list = json::array();
    // Walks from newest to oldest. The test compares before decrementing, so an empty feed is
    // skipped and index 0 is still visited without the unsigned counter wrapping inside the loop.
    for (std::size_t index = org.activity.size(); index-- > 0;) {
        const OrgActivityItem& item = org.activity[index];
        // The caller's own actions are left out and do not count towards the 100 entries. Indexes
        // still refer to the whole feed, which keeps them comparable with read.
        if (item.actor_pk == account.public_key)
            continue;
        list.push_back(json{{"id", item.id},
                            {"type", item.type},
                            {"actor_pk", item.actor_pk},
                            {"channel_id", item.channel_id},
                            {"summary", item.summary},
                            {"created_at", utc_text(item.created_at)},
                            {"is_read", index < read}});
        if (list.size() == 100)
            break;
    }
    return json_response(json{{"data", list}});
}

HttpResponse mark_activity_read(ServiceState& state, const HttpRequest& request,
                                const PathParams& params) {
    const auto [account, org] = org_caller(state, request, params[0]);
    // Stores a position instead of a flag on each entry, so entries added later count as unread
    // without further work. It covers the whole feed, including entries beyond the 100 that
    // list_activity returns.
    org.activity_read[account.public_key] = org.activity.size();
    return ok_response();
}

}  // namespace

// The order of placeholders is what the handlers rely on: organisation, channel, message, emoji.
// The two activity routes have only the organisation.
void add_org_message_routes(Router& router, ServiceState& state) {
    const std::string channel = "/api/v1/orgs/{}/channels/{}";
    router.add("GET", channel + "/messages", on_state(state, list_messages));
    router.add("POST", channel + "/messages", on_state(state, send_message));
    router.add("PUT", channel + "/messages/{}", on_state(state, edit_message));
    router.add("DELETE", channel + "/messages/{}", on_state(state, delete_message));
    router.add("POST", channel + "/messages/{}/react", on_state(state, react));
    router.add("DELETE", channel + "/messages/{}/react/{}", on_state(state, unreact));
    router.add("GET", channel + "/pin", on_state(state, get_pin));
    router.add("POST", channel + "/pin", on_state(state, pin));
    router.add("DELETE", channel + "/pin", on_state(state, unpin));
    router.add("GET", channel + "/messages/{}/thread", on_state(state, list_thread));
    router.add("POST", channel + "/messages/{}/thread", on_state(state, send_thread_message));
    router.add("GET", "/api/v1/orgs/{}/activity", on_state(state, list_activity));
    router.add("POST", "/api/v1/orgs/{}/activity/read", on_state(state, mark_activity_read));
}

}  // namespace lumora::devserver
