#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumora {

// A user's public profile as the service's user directory gives it.
struct ServerUser {
    std::string public_key;
    std::string nickname;
    std::string avatar_url;
    std::string status_text;
    std::optional<std::string> custom_id;
    bool is_verified = false;
    bool is_online = false;
    // The service's own text; passed on, never interpreted.
    std::string last_seen;
};

// Reads one user from an answer body holding one JSON object, or a list of users
// from a body holding an array of them. Every member is required with its exact
// JSON type except `custom_id` (absent or null: none); a member given twice
// refuses the answer, members of other names are ignored. Throws lumora::Error
// naming the fault.
ServerUser parse_server_user(std::string_view body);
std::vector<ServerUser> parse_server_users(std::string_view body);

// All eight members in declared order; no custom id is written as null.
nlohmann::ordered_json server_user_json(const ServerUser& user);

}  // namespace lumora
