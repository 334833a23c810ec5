#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>

#include "common/json_record_table.hpp"

namespace lumora {

class Storage;

inline constexpr std::string_view default_theme = "system";
inline constexpr std::string_view default_theme_skin = "terminal";
inline constexpr std::string_view default_away_message = "Я отошёл — отвечу позже.";
inline constexpr std::string_view default_dnd_message = "Не беспокоить — отвечу позже.";

// The user's preferences, one settings row per field (flags as "true"/"false").
struct Settings {
    std::string nickname;
    std::string public_key;
    std::string status;
    std::string status_text;
    bool lan_enabled = true;
    bool notify_sounds = true;
    std::string theme;
    std::string avatar_data;
    std::string custom_id;
    std::string auto_response;
    bool history_enabled = true;
    std::string allow_list;
    std::string deny_list;
    std::string invisible_list;
    std::string ignore_list;
    std::string away_message;
    std::string dnd_message;
    std::string theme_skin;

    bool operator==(const Settings&) const = default;
};

// The record of the settings page, also read as the array of its values in field order.
// The fields name the settings rows too.
constexpr auto json_record_table(std::type_identity<Settings>) {
    using namespace json_record;
    return table(
        Options{.array_form = true}, required("nickname", &Settings::nickname),
        required("public_key", &Settings::public_key), required("status", &Settings::status),
        required("status_text", &Settings::status_text),
        required("lan_enabled", &Settings::lan_enabled),
        required("notify_sounds", &Settings::notify_sounds), required("theme", &Settings::theme),
        required("avatar_data", &Settings::avatar_data),
        required("custom_id", &Settings::custom_id),
        required("auto_response", &Settings::auto_response),
        required("history_enabled", &Settings::history_enabled),
        required("allow_list", &Settings::allow_list), required("deny_list", &Settings::deny_list),
        required("invisible_list", &Settings::invisible_list),
        required("ignore_list", &Settings::ignore_list),
        required("away_message", &Settings::away_message),
        required("dnd_message", &Settings::dnd_message),
        required("theme_skin", &Settings::theme_skin));
}

// The 18 fields in declared order.
nlohmann::ordered_json settings_to_json(const Settings& settings);
// An object with every field once and of its type (other members ignored), or an
// array of the 18 values in field order; throws json_decode::DecodeError naming the fault.
Settings settings_from_json(const nlohmann::json& value);

// Every field from its row. A missing row, or one that cannot be read, gives the
// field's default: the empty text, the defaults above for an empty theme, skin and
// automatic replies, and true for a flag unless it is stored exactly as "false".
Settings read_settings(Storage& storage);

// Writes every field but `public_key` (the identity's), and `avatar_data` only when it
// is not empty. All writes are attempted; if any failed, the first failure's text is
// thrown afterwards as lumora::Error.
void write_settings(Storage& storage, const Settings& settings);

// Writes `status`, then `status_text`; a failed write is ignored.
void set_status(Storage& storage, std::string_view status, std::string_view text);

}  // namespace lumora
