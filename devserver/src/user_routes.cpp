// The user directory and the signed-in user's public profile.
#include <algorithm>
#include <cctype>

#include "json_io.hpp"
#include "routes.hpp"

namespace lumora::devserver {
namespace {

using nlohmann::json;

constexpr std::size_t search_result_limit = 50;

// Compares byte by byte, so letters outside ASCII are not folded reliably in UTF-8 text. The
// lambda takes unsigned char because std::tolower is undefined for negative values.
bool contains_folded(std::string_view haystack, std::string_view needle) {
    const auto it = std::search(
        haystack.begin(), haystack.end(), needle.begin(), needle.end(),
        [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
    return it != haystack.end();
}

HttpResponse search_users(ServiceState& state, const HttpRequest& request, const PathParams&) {
    state.authenticate(request);
    const auto it = request.query.find("q");
    const std::string query = it == request.query.end() ? "" : it->second;
    json found = json::array();
    // An empty search text would be found in every non-empty name, so it is answered with an empty
    // list, as is a missing "q".
    if (query.empty())
        return json_response(found);
    for (const auto& [key, account] : state.accounts) {
        // Checked before each account, so the list stops at 50 entries: the first matches in the
        // order of state.accounts, not the best ones.
        if (found.size() == search_result_limit)
            break;
        // A key has to match in full and in exact case, while the names match on any part: "ann"
        // finds the nickname "Joanna", but part of a key finds nobody.
        if (key == query || contains_folded(account.nickname, query) ||
            contains_folded(account.username, query) || contains_folded(account.custom_id, query)) {
            found.push_back(state.user_json(account));
        }
    }
    return json_response(found);
}

// Accounts without a custom id hold an empty one, so these are skipped; otherwise an empty search
// value would return the first of them. The comparison is exact, unlike the search.
Account* find_by_custom_id(ServiceState& state, const std::string& custom_id) {
    for (auto& [key, account] : state.accounts) {
        if (!account.custom_id.empty() && account.custom_id == custom_id)
            return &account;
    }
    return nullptr;
}

HttpResponse get_user(ServiceState& state, const HttpRequest& request, const PathParams& params) {
    state.authenticate(request);
    const std::string& key_or_custom_id = params[0];
    // The key is tried first and the custom id only after it; update_profile refuses custom ids
    // that are keys, so the two cannot compete.
    Account* account = state.find_account(key_or_custom_id);
    if (!account)
        account = find_by_custom_id(state, key_or_custom_id);
    if (!account)
        throw ApiError(404, "user not found");
    return json_response(state.user_json(*account));
}

HttpResponse update_profile(ServiceState& state, const HttpRequest& request, const PathParams&) {
    Account& account = state.authenticate(request);
    const json body = object_body(request);
    const auto nickname = optional_string(body, "nickname");
    const auto avatar_url = optional_string(body, "avatar_url");
    const auto status_text = optional_string(body, "status_text");
    const auto custom_id = optional_string(body, "custom_id");
    // All refusals come before the first assignment below, so a rejected request changes no field.
    // An empty custom id skips the checks and clears the stored one, and any number of accounts
    // may have none.
    if (custom_id && !custom_id->empty()) {
        // A custom id that is someone's key would make look-ups ambiguous.
        if (is_public_key(*custom_id))
            throw ApiError(400, "custom id must not be a public key");
        const Account* holder = find_by_custom_id(state, *custom_id);
        // Sending one's own current custom id again is no conflict, hence the comparison with the
        // caller's account.
        if (holder && holder != &account)
            throw ApiError(409, "custom id already taken");
    }
    if (nickname)
        account.nickname = *nickname;
    if (avatar_url)
        account.avatar_url = *avatar_url;
    // Has to be worked out before the assignment below, after which the two texts would always be
    // equal.
    const bool status_changed = status_text && *status_text != account.status_text;
    if (status_text)
        account.status_text = *status_text;
    if (custom_id)
        account.custom_id = *custom_id;
    // Announced only for a status text that really changed, and after all fields are written, so
    // the announcement is made from the finished profile.
    if (status_changed)
        state.announce_presence(account.public_key);
    return json_response(state.user_json(account));
}

}  // namespace

void add_user_routes(Router& router, ServiceState& state) {
    router.add("GET", "/api/v1/users/search", on_state(state, search_users));
    router.add("PATCH", "/api/v1/users/me", on_state(state, update_profile));
    router.add("GET", "/api/v1/users/{}", on_state(state, get_user));
}

}  // namespace lumora::devserver
