/*
 * Reads user-directory answers into ServerUser values and writes them back as JSON, with the
 * header's field table describing the record's members.
 */
#include "server/server_user.hpp"

#include "common/json_record.hpp"

namespace lumora {

ServerUser parse_server_user(std::string_view body) {
    return json_record::parse<ServerUser>(body);
}

std::vector<ServerUser> parse_server_users(std::string_view body) {
    return json_record::parse<std::vector<ServerUser>>(body);
}

nlohmann::ordered_json server_user_json(const ServerUser& user) {
    return json_record::write(user);
}

}  // namespace lumora
