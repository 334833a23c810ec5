#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumora::devserver {

class ServiceState;
struct Account;
struct HttpRequest;

// The roles of a member, from most to least trusted.
inline constexpr std::string_view org_owner = "owner";
inline constexpr std::string_view org_admin = "admin";
inline constexpr std::string_view org_member = "member";
inline constexpr std::string_view org_guest = "guest";
bool is_org_role(std::string_view role);

struct OrgMembership {
    std::string role;
    std::int64_t joined_at = 0;
};

struct OrgMessage {
    std::string id;
    std::string channel_id;
    std::string sender_pk;
    std::string content;
    std::string type;
    std::int64_t created_at = 0;
    std::optional<std::string> reply_to_id;
    std::optional<std::string> thread_parent_id;  // set on a thread's replies
    std::size_t reply_count = 0;                  // of its thread
    bool edited = false;
    bool deleted = false;
    std::map<std::string, std::set<std::string>> reactions;  // emoji -> who chose it
};

struct OrgChannel {
    std::string id;
    std::string team_id;
    std::string name;
    std::string type;
    bool is_private = false;
    std::vector<OrgMessage> messages{};  // in the order posted, thread replies included
    std::optional<std::string> pinned_message_id{};
};

struct OrgTeam {
    std::string id;
    std::string name;
    std::string description;
    bool is_private = false;
};

struct OrgTask {
    std::string id;
    std::string channel_id;
    std::string creator_pk;
    nlohmann::json fields;  // title, description, status, priority, assignee_pk, due_date
};

struct OrgFile {
    std::string id;
    std::string channel_id;
    std::string original_name;
    std::string mime_type;
    std::string bytes;
    std::string uploader_pk;
    std::int64_t created_at = 0;
    // The address of the content carries this random secret: a browser fetches it
    // without a token.
    std::string secret;
    std::string url;
};

struct OrgEvent {
    std::string id;
    std::string creator_pk;
    nlohmann::json fields;  // title, description, location, is_all_day, start_at, end_at
    std::map<std::string, std::string> attendees{};  // key -> "pending", "accepted", ...
};

struct OrgMeeting {
    std::string id;
    std::string channel_id;
    std::string created_by;
    std::vector<std::string> participants{};
    bool ended = false;
};

struct OrgActivityItem {
    std::string id;
    std::string type;
    std::string actor_pk;
    std::string channel_id;
    std::string summary;
    std::int64_t created_at = 0;
};

struct Organisation {
    std::string id;
    std::string name;
    std::optional<std::string> slug;
    std::string description;
    std::string avatar_url;
    std::string owner_pk;
    std::map<std::string, OrgMembership> members;  // by public key
    std::map<std::string, OrgTeam> teams;
    std::map<std::string, OrgChannel> channels;
    std::map<std::string, OrgTask> tasks;
    std::map<std::string, OrgFile> files;
    std::map<std::string, OrgEvent> events;
    std::map<std::string, OrgMeeting> meetings;
    std::vector<OrgActivityItem> activity;
    std::map<std::string, std::size_t> activity_read;  // key -> items seen

    const std::string* role_of(const std::string& public_key) const;
};

struct OrgInvite {
    std::string org_id;
    std::string role;
    std::int64_t expires_at = 0;
};

struct OrgWorkspace {
    std::map<std::string, Organisation> orgs;
    std::map<std::string, OrgInvite> invites;                                 // by token
    std::map<std::string, std::pair<std::string, std::string>> file_secrets;  // -> org, file
};

// The organisation, when the key is one of its members: 404 for an unknown one, 403
// for anyone else.
Organisation& member_org(ServiceState& state, const std::string& org_id,
                         const std::string& public_key);
// Who calls, in which organisation: 401 without a session, then as member_org.
struct OrgCaller {
    const Account& account;
    Organisation& org;
};
OrgCaller org_caller(ServiceState& state, const HttpRequest& request, const std::string& org_id);

// 403 unless the member holds one of the roles.
void require_role(const Organisation& org, const std::string& public_key,
                  std::initializer_list<std::string_view> roles);
// 403 for a guest: creating and changing the workspace's content is for members.
void require_full_member(const Organisation& org, const std::string& public_key);
OrgChannel& org_channel(Organisation& org, const std::string& channel_id);
OrgMessage& channel_message(OrgChannel& channel, const std::string& message_id);

// Records as a member sees them.
nlohmann::json org_json(const Organisation& org, const std::string& viewer);
nlohmann::json member_json(ServiceState& state, const std::string& public_key,
                           const OrgMembership& membership);
nlohmann::json channel_json(const Organisation& org, const OrgChannel& channel);
nlohmann::json message_json(ServiceState& state, const OrgMessage& message,
                            const std::string& viewer);
nlohmann::json reactions_json(const OrgMessage& message, const std::string& viewer);
nlohmann::json task_json(const OrgTask& task);
nlohmann::json file_json(ServiceState& state, const OrgFile& file);
nlohmann::json event_json(const Organisation& org, const OrgEvent& event,
                          const std::string& viewer);
nlohmann::json meeting_json(ServiceState& state, const OrgMeeting& meeting);

// Sends a live frame to every member of the organisation, or to all but one.
void tell_members(ServiceState& state, const Organisation& org, std::string_view type,
                  const nlohmann::json& payload, const std::string* except = nullptr);
// The same, with a payload drawn for each member (what is "mine" differs).
void tell_each_member(ServiceState& state, const Organisation& org, std::string_view type,
                      const std::function<nlohmann::json(const std::string& member)>& payload_for);

// Adds an item to the activity feed.
void record_activity(ServiceState& state, Organisation& org, std::string type,
                     const std::string& actor_pk, std::string channel_id, std::string summary);

// The page of a newest-first listing: `limit` (default 50, at most 200) and `offset`.
struct Page {
    std::size_t limit = 50;
    std::size_t offset = 0;
};
Page page_of(const std::map<std::string, std::string>& query);

}  // namespace lumora::devserver
