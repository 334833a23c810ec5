#include "messaging/settings.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "common/error.hpp"
#include "common/json_record.hpp"
#include "storage/database.hpp"
#include "storage/storage.hpp"

namespace lumora {
namespace {

// Answered in place of an empty or missing text row.
struct EmptyRowDefault {
    std::string_view field;
    std::string_view text;
};

constexpr std::array<EmptyRowDefault, 4> empty_row_defaults = {{
    {"theme", default_theme},
    {"away_message", default_away_message},
    {"dnd_message", default_dnd_message},
    {"theme_skin", default_theme_skin},
}};

std::string default_for_empty_row(std::string_view field) {
    const auto found =
        std::find_if(empty_row_defaults.begin(), empty_row_defaults.end(),
                     [&](const EmptyRowDefault& entry) { return entry.field == field; });
    return found == empty_row_defaults.end() ? std::string() : std::string(found->text);
}

void set_from_row(std::string& member, std::string_view field, const std::string& stored) {
    member = stored.empty() ? default_for_empty_row(field) : stored;
}

void set_from_row(bool& member, std::string_view, const std::string& stored) {
    member = stored != "false";
}

std::string row_text(const std::string& member) {
    return member;
}

std::string row_text(bool member) {
    return member ? "true" : "false";
}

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
    return json_record::write(settings);
}

Settings settings_from_json(const nlohmann::json& value) {
    return json_record::read<Settings>(value);
}

Settings read_settings(Storage& storage) {
    Settings settings;
    json_record::for_each_field<Settings>([&](const auto& field) {
        set_from_row(settings.*field.member, field.name,
                     read_row(storage, field.name).value_or(""));
    });
    return settings;
}

void write_settings(Storage& storage, const Settings& settings) {
    std::optional<Error> first_failure;
    // One commit for the whole record; a failed write fails only its own statement.
    Transaction transaction(storage.database());
    json_record::for_each_field<Settings>([&](const auto& field) {
        if (field.name == "public_key")
            return;
        if (field.name == "avatar_data" && settings.avatar_data.empty())
            return;
        try {
            storage.set_setting(field.name, row_text(settings.*field.member));
        } catch (const Error& error) {
            if (!first_failure)
                first_failure = error;
        }
    });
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
