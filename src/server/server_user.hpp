#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/json_record_table.hpp"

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

// The texts the page has always shown for a user the service answered wrongly.
inline constexpr json_record::Wording server_user_wording{
    .not_a_record = "invalid type: found {type}, expected a user object",
    .not_a_list = "invalid type: found {type}, expected an array of users",
    .wrong_type = "invalid type for field `{field}`: found {type}, expected {expected}",
};

// An object only; each field is checked in its turn.
constexpr auto json_record_table(std::type_identity<ServerUser>) {
    using namespace json_record;
    return table(Options{.wording = server_user_wording, .missing_fields_first = false},
                 required("public_key", &ServerUser::public_key),
                 required("nickname", &ServerUser::nickname),
                 required("avatar_url", &ServerUser::avatar_url),
                 required("status_text", &ServerUser::status_text),
                 optional("custom_id", &ServerUser::custom_id),
                 required("is_verified", &ServerUser::is_verified),
                 required("is_online", &ServerUser::is_online),
                 required("last_seen", &ServerUser::last_seen));
}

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
