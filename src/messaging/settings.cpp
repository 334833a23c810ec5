#include "messaging/settings.hpp"

#include <array>
#include <optional>
#include <variant>

#include "common/error.hpp"
#include "messaging/json_record.hpp"
#include "storage/database.hpp"
#include "storage/storage.hpp"

namespace lumora {
namespace {

struct Field {
    std::string_view name;
    std::variant<std::string Settings::*, bool Settings::*> member;
    // Answered in place of an empty or missing text.
    std::string_view default_when_empty = {};
};

const std::array<Field, 18> fields = {{
    {"nickname", &Settings::nickname},
    {"public_key", &Settings::public_key},
    {"status", &Settings::status},
    {"status_text", &Settings::status_text},
    {"lan_enabled", &Settings::lan_enabled},
    {"notify_sounds", &Settings::notify_sounds},
    {"theme", &Settings::theme, default_theme},
    {"avatar_data", &Settings::avatar_data},
    {"custom_id", &Settings::custom_id},
    {"auto_response", &Settings::auto_response},
    {"history_enabled", &Settings::history_enabled},
    {"allow_list", &Settings::allow_list},
    {"deny_list", &Settings::deny_list},
    {"invisible_list", &Settings::invisible_list},
    {"ignore_list", &Settings::ignore_list},
    {"away_message", &Settings::away_message, default_away_message},
    {"dnd_message", &Settings::dnd_message, default_dnd_message},
    {"theme_skin", &Settings::theme_skin, default_theme_skin},
}};

const std::array<std::string_view, 18> field_names = [] {
    std::array<std::string_view, 18> names{};
    for (std::size_t i = 0; i < fields.size(); ++i)
        names[i] = fields[i].name;
    return names;
}();

template <typename... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
template <typename... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

std::optional<std::string> read_row(Storage& storage, std::string_view key) {
    try {
        return storage.get_setting(key);
    } catch (const Error&) {
        // A row that cannot be read answers its default, like a missing one.
        return std::nullopt;
    }
}

}  // namespace

nlohmann::ordered_json settings_to_json(const Settings& settings) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const auto& field : fields) {
        std::visit([&](auto member) { json[std::string(field.name)] = settings.*member; },
                   field.member);
    }
    return json;
}

Settings settings_from_json(const nlohmann::json& value) {
    const auto values = json_record::field_values(value, field_names);
    Settings settings;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::visit(Overloaded{
                       [&](std::string Settings::*member) {
                           settings.*member = json_record::read_string(*values[i], fields[i].name);
                       },
                       [&](bool Settings::*member) {
                           settings.*member = json_record::read_flag(*values[i], fields[i].name);
                       },
                   },
                   fields[i].member);
    }
    return settings;
}

Settings read_settings(Storage& storage) {
    Settings settings;
    for (const auto& field : fields) {
        const std::string stored = read_row(storage, field.name).value_or("");
        std::visit(Overloaded{
                       [&](std::string Settings::*member) {
                           settings.*member =
                               stored.empty() ? std::string(field.default_when_empty) : stored;
                       },
                       [&](bool Settings::*member) { settings.*member = stored != "false"; },
                   },
                   field.member);
    }
    return settings;
}

void write_settings(Storage& storage, const Settings& settings) {
    std::optional<Error> first_failure;
    // One commit for the whole record; a failed write fails only its own statement.
    Transaction transaction(storage.database());
    for (const auto& field : fields) {
        if (field.name == "public_key")
            continue;
        if (field.name == "avatar_data" && settings.avatar_data.empty())
            continue;
        const std::string value =
            std::visit(Overloaded{
                           [&](std::string Settings::*member) { return settings.*member; },
                           [&](bool Settings::*member) {
                               return std::string(settings.*member ? "true" : "false");
                           },
                       },
                       field.member);
        try {
            storage.set_setting(field.name, value);
        } catch (const Error& error) {
            if (!first_failure)
                first_failure = error;
        }
    }
    try {
        transaction.commit();
    } catch (const Error& error) {
        if (!first_failure)
            first_failure = error;
    }
    if (first_failure)
        throw *first_failure;
}

void set_status(Storage& storage, std::string_view status, std::string_view text) {
    for (const auto& [key, value] : {std::pair{"status", status}, std::pair{"status_text", text}}) {
        try {
            storage.set_setting(key, value);
        } catch (const Error&) {
            // The status is advisory; a failed write leaves the previous one.
        }
    }
}

}  // namespace lumora
