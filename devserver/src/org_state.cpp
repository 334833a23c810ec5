/*
 * Gives the organisation handlers their common ground: access checks, lookups, JSON forms of the
 * records, live notices and paging. A handler usually starts with org_caller, which settles the
 * session, the organisation and the membership in that order, then narrows by role and looks up a
 * record. Failures are thrown as ApiError, so callers use the results without testing them. The
 * lookups return references into the state held by ServiceState, not copies: a change made through
 * them is a change to the stored record, and they end with the entry they point to.
 */
#include "org_state.hpp"

#include <algorithm>
#include <charconv>

#include "json_io.hpp"
#include "service_state.hpp"

namespace lumora::devserver {

using nlohmann::json;

// The comparison is exact, so "Admin" is no role. Owner counts as one, which is why create_invite
// excludes it separately.
bool is_org_role(std::string_view role) {
    return role == org_owner || role == org_admin || role == org_member || role == org_guest;
}

// The null result doubles as the test for membership. Otherwise the pointer leads into the stored
// entry and lasts only as long as that member does.
const std::string* Organisation::role_of(const std::string& public_key) const {
    const auto it = members.find(public_key);
    return it == members.end() ? nullptr : &it->second.role;
}

// The two failures are kept apart: an unknown id is a 404, a known organisation without this key a
// 403. The reference stays valid when other organisations are added, since std::map does not move
// its entries.
Organisation& member_org(ServiceState& state, const std::string& org_id,
                         const std::string& public_key) {
    const auto it = state.org_workspace.orgs.find(org_id);
    if (it == state.org_workspace.orgs.end())
        throw ApiError(404, "organisation not found");
    if (!it->second.role_of(public_key))
        throw ApiError(403, "not a member of this organisation");
    return it->second;
}

// The session is checked first, so a caller without one is not told whether the organisation
// exists.
OrgCaller org_caller(ServiceState& state, const HttpRequest& request, const std::string& org_id) {
    const Account& account = state.authenticate(request);
    return OrgCaller{account, member_org(state, org_id, account.public_key)};
}

// A key that is no member at all is refused with the same 403 as a member with the wrong role, so
// this also holds when used without member_org before it.
void require_role(const Organisation& org, const std::string& public_key,
                  std::initializer_list<std::string_view> roles) {
    const std::string* role = org.role_of(public_key);
    if (!role || std::find(roles.begin(), roles.end(), *role) == roles.end())
        throw ApiError(403, "your role in this organisation does not allow this");
}

// The allowed roles are listed, rather than guest being excluded, so a role added later is refused
// until it is named here.
void require_full_member(const Organisation& org, const std::string& public_key) {
    require_role(org, public_key, {org_owner, org_admin, org_member});
}

// The search stays within the given organisation, so a channel id that belongs to another one is a
// 404.
OrgChannel& org_channel(Organisation& org, const std::string& channel_id) {
    const auto it = org.channels.find(channel_id);
    if (it == org.channels.end())
        throw ApiError(404, "channel not found");
    return it->second;
}

// Scans the channel's messages in posting order. The reference leads into a vector: adding a
// message to the channel may move the elements and leave it dangling, so finish with it first.
OrgMessage& channel_message(OrgChannel& channel, const std::string& message_id) {
    const auto it = std::find_if(channel.messages.begin(), channel.messages.end(),
                                 [&](const OrgMessage& m) { return m.id == message_id; });
    if (it == channel.messages.end())
        throw ApiError(404, "message not found");
    return *it;
}

// The viewer affects only "role", which is null for someone who is not a member. Both branches of
// each choice are wrapped in json because the conditional operator needs one common type.
json org_json(const Organisation& org, const std::string& viewer) {
    const std::string* role = org.role_of(viewer);
    return json{{"id", org.id},
                {"name", org.name},
                {"slug", org.slug ? json(*org.slug) : json(nullptr)},
                {"description", org.description},
                {"avatar_url", org.avatar_url},
                {"owner_pk", org.owner_pk},
                {"role", role ? json(*role) : json(nullptr)},
                {"member_count", org.members.size()}};
}

// The name and picture are looked up on each call, so they follow the account. If the account is
// not found they are empty texts, while role and join time still come from the membership.
json member_json(ServiceState& state, const std::string& public_key,
                 const OrgMembership& membership) {
    const Account* account = state.find_account(public_key);
    return json{{"user_pk", public_key},
                {"nickname", account ? account->nickname : ""},
                {"avatar_url", account ? account->avatar_url : ""},
                {"role", membership.role},
                {"joined_at", utc_text(membership.joined_at)}};
}

// The organisation is passed in because a channel records only its team.
json channel_json(const Organisation& org, const OrgChannel& channel) {
    return json{{"id", channel.id},     {"org_id", org.id},     {"team_id", channel.team_id},
                {"name", channel.name}, {"type", channel.type}, {"is_private", channel.is_private},
                {"description", ""},    {"unread_count", 0}};
}

// Each emoji maps to a set of keys, so a person counts once per emoji. With A and B in the set, B
// sees count 2 and mine true, while C sees count 2 and mine false.
json reactions_json(const OrgMessage& message, const std::string& viewer) {
    json list = json::array();
    for (const auto& [emoji, who] : message.reactions) {
        list.push_back(
            json{{"emoji", emoji}, {"count", who.size()}, {"mine", who.contains(viewer)}});
    }
    return list;
}

// A deleted message still yields an entry, with its content blanked and is_deleted set, so replies
// that point to it keep their target. The stored content is not touched here.
json message_json(ServiceState& state, const OrgMessage& message, const std::string& viewer) {
    const Account* sender = state.find_account(message.sender_pk);
    json value{{"id", message.id},
               {"channel_id", message.channel_id},
               {"sender_pk", message.sender_pk},
               {"sender", json{{"nickname", sender ? sender->nickname : ""},
                               {"avatar_url", sender ? sender->avatar_url : ""}}},
               {"content", message.deleted ? "" : message.content},
               {"type", message.type},
               {"created_at", utc_text(message.created_at)},
               {"is_edited", message.edited},
               {"is_deleted", message.deleted},
               {"reactions", reactions_json(message, viewer)}};
    // The three members below are left out when they do not apply, instead of being sent as null
    // or zero. A reader must take a missing reply_count as 0.
    if (message.reply_to_id)
        value["reply_to_id"] = *message.reply_to_id;
    if (message.thread_parent_id)
        value["thread_id"] = *message.thread_parent_id;
    if (message.reply_count > 0)
        value["reply_count"] = message.reply_count;
    return value;
}

// The record's own members are written after the copied fields, so a key of the same name inside
// fields cannot replace them. The same order is used in event_json.
json task_json(const OrgTask& task) {
    json value = task.fields;
    value["id"] = task.id;
    value["channel_id"] = task.channel_id;
    value["creator_pk"] = task.creator_pk;
    return value;
}

// Only the size of the content is sent. The content itself is fetched through url.
json file_json(ServiceState& state, const OrgFile& file) {
    const Account* uploader = state.find_account(file.uploader_pk);
    return json{{"id", file.id},
                {"channel_id", file.channel_id},
                {"original_name", file.original_name},
                {"mime_type", file.mime_type},
                {"size_bytes", file.bytes.size()},
                {"uploader_pk", file.uploader_pk},
                {"uploader_name", uploader ? uploader->nickname : ""},
                {"created_at", utc_text(file.created_at)},
                {"url", file.url}};
}

json event_json(const Organisation& org, const OrgEvent& event, const std::string& viewer) {
    json value = event.fields;
    value["id"] = event.id;
    value["org_id"] = org.id;
    value["creator_pk"] = event.creator_pk;
    json attendees = json::array();
    for (const auto& [key, status] : event.attendees)
        attendees.push_back(json{{"event_id", event.id}, {"user_pk", key}, {"status", status}});
    value["attendees"] = attendees;
    const auto mine = event.attendees.find(viewer);
    // The viewer's own answer is repeated outside the list; "none" marks someone who is not an
    // attendee, as opposed to "pending" for one who has been invited and has not answered.
    value["my_status"] = mine == event.attendees.end() ? "none" : mine->second;
    return value;
}

json meeting_json(ServiceState& state, const OrgMeeting& meeting) {
    json participants = json::array();
    for (const std::string& key : meeting.participants) {
        const Account* account = state.find_account(key);
        participants.push_back(
            json{{"user_pk", key}, {"nickname", account ? account->nickname : ""}});
    }
    return json{{"id", meeting.id},
                {"channel_id", meeting.channel_id},
                {"created_by", meeting.created_by},
                {"participants", participants},
                {"ended", meeting.ended}};
}

// One payload goes to all receivers, so it must hold nothing that depends on who reads it;
// tell_each_member is for that. A null except leaves nobody out.
void tell_members(ServiceState& state, const Organisation& org, std::string_view type,
                  const json& payload, const std::string* except) {
    for (const auto& [key, membership] : org.members) {
        if (!except || key != *except)
            state.relay.send_live(key, type, payload);
    }
}

// payload_for runs once per member while members is being walked, so it must not add or remove
// members.
void tell_each_member(ServiceState& state, const Organisation& org, std::string_view type,
                      const std::function<json(const std::string& member)>& payload_for) {
    for (const auto& [key, membership] : org.members)
        state.relay.send_live(key, type, payload_for(key));
}

// Items are appended, so activity runs from oldest to newest. An empty channel_id marks an item
// that belongs to no channel, as create_event passes.
void record_activity(ServiceState& state, Organisation& org, std::string type,
                     const std::string& actor_pk, std::string channel_id, std::string summary) {
    org.activity.push_back(OrgActivityItem{state.next_id(), std::move(type), actor_pk,
                                           std::move(channel_id), std::move(summary),
                                           state.clock.now()});
}

Page page_of(const std::map<std::string, std::string>& query) {
    Page page;
    // A parameter that is absent leaves its target alone, so the defaults in Page stand.
    const auto read = [&](const char* name, std::size_t& target, std::size_t most) {
        const auto it = query.find(name);
        if (it == query.end())
            return;
        std::size_t value = 0;
        const auto [end, error] =
            std::from_chars(it->second.data(), it->second.data() + it->second.size(), value);
        // The number must take up the whole text: "20x" stops early and is refused, as are "",
        // "-1" and a value too large for the type.
        if (error != std::errc() || end != it->second.data() + it->second.size())
            throw ApiError(400, std::string(name) + " must be a whole number");
        // A value that is too large is lowered, not refused: limit=500 gives 200. A limit of 0
        // stays 0 and yields an empty page.
        target = std::min(value, most);
    };
    read("limit", page.limit, 200);
    // The cast gives the largest std::size_t, which means no upper bound for the offset.
    read("offset", page.offset, static_cast<std::size_t>(-1));
    return page;
}

}  // namespace lumora::devserver
