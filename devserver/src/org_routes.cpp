// Organisations, their members, teams, channels and invitations.
#include "json_io.hpp"
#include "org_state.hpp"
#include "routes.hpp"

namespace lumora::devserver {
namespace {

using nlohmann::json;

// The clock counts in seconds while an invitation's length is given in hours, so create_invite
// multiplies by this before adding to the current time.
constexpr std::int64_t seconds_per_hour = 3600;
// The longest invitation: thirty days.
constexpr std::int64_t longest_invite_hours = 720;

// Walks every stored organisation and keeps those in which role_of finds the caller, because
// accounts are linked to organisations only through each one's members map. The order is that of
// the ids compared as text, so "10" comes before "9". A caller who belongs to none gets an empty
// array.
HttpResponse list_orgs(ServiceState& state, const HttpRequest& request, const PathParams&) {
    const Account& account = state.authenticate(request);
    json list = json::array();
    for (const auto& [id, org] : state.org_workspace.orgs) {
        if (org.role_of(account.public_key))
            list.push_back(org_json(org, account.public_key));
    }
    return json_response(json{{"data", list}});
}

// Builds the whole organisation in a local object and stores it in one step at the end. A check
// that throws on the way therefore leaves no half-made organisation behind.
HttpResponse create_org(ServiceState& state, const HttpRequest& request, const PathParams&) {
    const Account& account = state.authenticate(request);
    const json body = object_body(request);
    Organisation org;
    org.name = required_string(body, "name");
    if (org.name.empty())
        throw ApiError(400, "an organisation needs a name");
    org.slug = optional_string(body, "slug");
    org.description = required_string(body, "description");
    org.avatar_url = required_string(body, "avatar_url");
    org.id = state.next_id();
    org.owner_pk = account.public_key;
    // The creator is entered as a member as well as named in owner_pk: require_role reads the role
    // held in members and does not look at owner_pk, so without this entry the owner would be
    // refused everywhere.
    org.members.emplace(account.public_key,
                        OrgMembership{std::string(org_owner), state.clock.now()});
    // A new organisation starts with one team and its general channel.
    const std::string team_id = state.next_id();
    org.teams.emplace(team_id, OrgTeam{team_id, "General", "", false});
    const std::string channel_id = state.next_id();
    // The last two texts are the channel's name and its type, which happen to be equal. The
    // channel is tied to its team by team_id alone, and is_private keeps its default of false.
    org.channels.emplace(channel_id, OrgChannel{channel_id, team_id, "general", "general"});
    // std::move is only a cast here: the map's pair copies its key from org.id before its value
    // takes over org. After this line org is moved from, so the answer is built from the stored
    // object.
    auto& stored = state.org_workspace.orgs.emplace(org.id, std::move(org)).first->second;
    return json_response(json{{"data", org_json(stored, account.public_key)}});
}

// Turns an invitation's token into a membership with the role written in the invitation. The
// caller needs a session but no organisation id, since the invitation holds it. The entry is not
// removed on use, so the same token admits further accounts until it expires.
HttpResponse join_org(ServiceState& state, const HttpRequest& request, const PathParams&) {
    const Account& account = state.authenticate(request);
    const std::string token = required_string(object_body(request), "token");
    const auto invite = state.org_workspace.invites.find(token);
    // An invitation is already over in the second it names: with expires_at 7200 it works at 7199
    // and not at 7200. Unknown and expired tokens get the same answer.
    if (invite == state.org_workspace.invites.end() ||
        invite->second.expires_at <= state.clock.now()) {
        throw ApiError(404, "no such invitation, or it has expired");
    }
    // This relies on every invitation naming a stored organisation, as create_invite ensures by
    // taking the id from one; at would throw std::out_of_range otherwise.
    Organisation& org = state.org_workspace.orgs.at(invite->second.org_id);
    // A member who joins again keeps the role held.
    const auto [joined, is_new] = org.members.try_emplace(
        account.public_key, OrgMembership{invite->second.role, state.clock.now()});
    // Only a real change is announced. The joiner is left out of the frame, as the response
    // already informs them, and member_count is read after the insertion, so it includes them.
    if (is_new) {
        tell_members(state, org, "org_member_joined",
                     json{{"org_id", org.id},
                          {"member", member_json(state, joined->first, joined->second)},
                          {"member_count", org.members.size()}},
                     &account.public_key);
    }
    return json_response(json{{"data", org_json(org, account.public_key)}});
}

// Any member may read the list, guests included, since org_caller asks only for membership. The
// entries come in order of public key, not of joining.
HttpResponse list_members(ServiceState& state, const HttpRequest& request,
                          const PathParams& params) {
    const auto [account, org] = org_caller(state, request, params[0]);
    json list = json::array();
    for (const auto& [key, membership] : org.members)
        list.push_back(member_json(state, key, membership));
    return json_response(json{{"data", list}});
}

// A team holds no list of its channels; the link is each channel's team_id. So the organisation's
// channels are scanned once for each team drawn, and a team without any gets an empty array.
json team_json(const Organisation& org, const OrgTeam& team) {
    json channels = json::array();
    for (const auto& [id, channel] : org.channels) {
        if (channel.team_id == team.id)
            channels.push_back(channel_json(org, channel));
    }
    return json{{"id", team.id},
                {"org_id", org.id},
                {"name", team.name},
                {"description", team.description},
                {"is_private", team.is_private},
                {"channels", channels}};
}

HttpResponse list_teams(ServiceState& state, const HttpRequest& request, const PathParams& params) {
    const auto [account, org] = org_caller(state, request, params[0]);
    json list = json::array();
    for (const auto& [id, team] : org.teams)
        list.push_back(team_json(org, team));
    return json_response(json{{"data", list}});
}

HttpResponse create_team(ServiceState& state, const HttpRequest& request,
                         const PathParams& params) {
    // The const covers the two references, not what they refer to, so org can still be changed
    // below.
    const auto [account, org] = org_caller(state, request, params[0]);
    const json body = object_body(request);
    require_full_member(org, account.public_key);
    // Braces evaluate from left to right, so the id is drawn before the fields are read, and a
    // refused request may use one up. Ids must therefore not be expected to be consecutive.
    OrgTeam team{state.next_id(), required_string(body, "name"),
                 required_string(body, "description"), required_bool(body, "is_private")};
    if (team.name.empty())
        throw ApiError(400, "a team needs a name");
    // A team made here starts without channels, unlike the first team of a new organisation, so
    // the answer carries an empty channels array.
    const OrgTeam& stored = org.teams.emplace(team.id, std::move(team)).first->second;
    return json_response(json{{"data", team_json(org, stored)}});
}

HttpResponse list_channels(ServiceState& state, const HttpRequest& request,
                           const PathParams& params) {
    const auto [account, org] = org_caller(state, request, params[0]);
    const auto team = request.query.find("team_id");
    json list = json::array();
    for (const auto& [id, channel] : org.channels) {
        // Without a team_id in the query every channel passes. An id that matches no team gives an
        // empty list, not a 404.
        if (team == request.query.end() || channel.team_id == team->second)
            list.push_back(channel_json(org, channel));
    }
    return json_response(json{{"data", list}});
}

HttpResponse create_channel(ServiceState& state, const HttpRequest& request,
                            const PathParams& params) {
    const auto [account, org] = org_caller(state, request, params[0]);
    const json body = object_body(request);
    require_full_member(org, account.public_key);
    OrgChannel channel{state.next_id(), required_string(body, "team_id"),
                       required_string(body, "name"), required_string(body, "type"),
                       required_bool(body, "is_private")};
    // Only this organisation's teams are searched, so the id of another organisation's team counts
    // as not found. Without the test a channel could be stored that no team_json would list.
    if (!org.teams.contains(channel.team_id))
        throw ApiError(404, "team not found");
    if (channel.name.empty())
        throw ApiError(400, "a channel needs a name");
    const OrgChannel& stored = org.channels.emplace(channel.id, std::move(channel)).first->second;
    return json_response(json{{"data", channel_json(org, stored)}});
}

HttpResponse create_invite(ServiceState& state, const HttpRequest& request,
                           const PathParams& params) {
    const auto [account, org] = org_caller(state, request, params[0]);
    const json body = object_body(request);
    // An admin may invite further admins; the role check below rules out only owner and unknown
    // words.
    require_role(org, account.public_key, {org_owner, org_admin});
    const std::string role = required_string(body, "role");
    // Nobody is invited as a second owner.
    if (!is_org_role(role) || role == org_owner)
        throw ApiError(400, "role must be admin, member or guest");
    const auto hours = body.find("expires_in");
    // The type test must come before get, which throws a JSON type error on a text. It turns away
    // -1, 1.5 and "24"; of the plain hour counts, 720 still passes and 721 does not.
    if (hours == body.end() || !hours->is_number_unsigned() || hours->get<std::int64_t>() == 0 ||
        hours->get<std::int64_t>() > longest_invite_hours) {
        throw ApiError(400, "expires_in must be 1 to 720 hours");
    }
    // For 24 hours this adds 86400 seconds to the current time.
    const std::int64_t expires_at =
        state.clock.now() + hours->get<std::int64_t>() * seconds_per_hour;
    const std::string token = random_hex(16);
    // The token is the map's key and the value carries organisation, role and end, which is all
    // join_org needs.
    state.org_workspace.invites.emplace(token, OrgInvite{org.id, role, expires_at});
    return json_response(json{{"data", json{{"token", token},
                                            {"org_id", org.id},
                                            {"role", role},
                                            {"expires_at", utc_text(expires_at)}}}});
}

}  // namespace

// Each {} in a path fills the next entry of params, so params[0] is the organisation's id in the
// handlers that use it. The placeholders' order must match the indexes the handlers read.
void add_org_routes(Router& router, ServiceState& state) {
    router.add("GET", "/api/v1/orgs", on_state(state, list_orgs));
    router.add("POST", "/api/v1/orgs", on_state(state, create_org));
    router.add("POST", "/api/v1/orgs/join", on_state(state, join_org));
    router.add("GET", "/api/v1/orgs/{}/members", on_state(state, list_members));
    router.add("GET", "/api/v1/orgs/{}/teams", on_state(state, list_teams));
    router.add("POST", "/api/v1/orgs/{}/teams", on_state(state, create_team));
    router.add("GET", "/api/v1/orgs/{}/channels", on_state(state, list_channels));
    router.add("POST", "/api/v1/orgs/{}/channels", on_state(state, create_channel));
    router.add("POST", "/api/v1/orgs/{}/invites", on_state(state, create_invite));
}

}  // namespace lumora::devserver
