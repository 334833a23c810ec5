#include "server/server_user.hpp"

#include <algorithm>
#include <array>
#include <set>

#include "common/error.hpp"

namespace lumora {
namespace {

using nlohmann::json;

constexpr std::array<std::string_view, 8> user_fields = {
    "public_key", "nickname",    "avatar_url", "status_text",
    "custom_id",  "is_verified", "is_online",  "last_seen",
};

// Parses the body, refusing a user field repeated within one user object; the
// user objects are the objects whose members sit at `user_depth` (1: the body
// itself, 2: the elements of a top-level array).
json parse_refusing_repeats(std::string_view body, int user_depth) {
    std::set<std::string, std::less<>> seen;
    const auto callback = [&](int depth, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::object_start && depth == user_depth - 1) {
            seen.clear();
        } else if (event == json::parse_event_t::key && depth == user_depth) {
            const auto& key = parsed.get_ref<const std::string&>();
            const bool is_field =
                std::find(user_fields.begin(), user_fields.end(), key) != user_fields.end();
            if (is_field && !seen.insert(key).second)
                throw Error("duplicate field `" + key + "`");
        }
        return true;
    };
    try {
        return json::parse(body, callback);
    } catch (const json::exception& error) {
        throw Error(error.what());
    }
}

const json& member(const json& user, std::string_view name) {
    const auto it = user.find(name);
    if (it == user.end())
        throw Error("missing field `" + std::string(name) + "`");
    return *it;
}

[[noreturn]] void refuse_type(const json& value, std::string_view name, std::string_view expected) {
    throw Error("invalid type for field `" + std::string(name) + "`: found " +
                std::string(value.type_name()) + ", expected " + std::string(expected));
}

std::string text_field(const json& user, std::string_view name) {
    const json& value = member(user, name);
    if (!value.is_string())
        refuse_type(value, name, "a string");
    return value.get<std::string>();
}

bool flag_field(const json& user, std::string_view name) {
    const json& value = member(user, name);
    if (!value.is_boolean())
        refuse_type(value, name, "a boolean");
    return value.get<bool>();
}

ServerUser read_user(const json& value) {
    if (!value.is_object()) {
        throw Error("invalid type: found " + std::string(value.type_name()) +
                    ", expected a user object");
    }
    ServerUser user;
    user.public_key = text_field(value, "public_key");
    user.nickname = text_field(value, "nickname");
    user.avatar_url = text_field(value, "avatar_url");
    user.status_text = text_field(value, "status_text");
    const auto custom_id = value.find("custom_id");
    if (custom_id != value.end() && !custom_id->is_null())
        user.custom_id = text_field(value, "custom_id");
    user.is_verified = flag_field(value, "is_verified");
    user.is_online = flag_field(value, "is_online");
    user.last_seen = text_field(value, "last_seen");
    return user;
}

}  // namespace

ServerUser parse_server_user(std::string_view body) {
    return read_user(parse_refusing_repeats(body, 1));
}

std::vector<ServerUser> parse_server_users(std::string_view body) {
    const json users = parse_refusing_repeats(body, 2);
    if (!users.is_array()) {
        throw Error("invalid type: found " + std::string(users.type_name()) +
                    ", expected an array of users");
    }
    std::vector<ServerUser> read;
    read.reserve(users.size());
    for (const json& user : users)
        read.push_back(read_user(user));
    return read;
}

nlohmann::ordered_json server_user_json(const ServerUser& user) {
    nlohmann::ordered_json value;
    value["public_key"] = user.public_key;
    value["nickname"] = user.nickname;
    value["avatar_url"] = user.avatar_url;
    value["status_text"] = user.status_text;
    value["custom_id"] = user.custom_id ? nlohmann::ordered_json(*user.custom_id) : nullptr;
    value["is_verified"] = user.is_verified;
    value["is_online"] = user.is_online;
    value["last_seen"] = user.last_seen;
    return value;
}

}  // namespace lumora
