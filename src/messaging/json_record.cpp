/*
 * Turns JSON text into checked field values in three steps that callers run in order. parse_text
 * builds the value and refuses repeated record fields while the keys are still visible one by one,
 * since the finished object keeps a single entry per name. field_values then maps either record
 * form, object or array, to one pointer per field in declared order. The read_ functions check one
 * such value's type and take its field name only for the error text.
 */
#include "messaging/json_record.hpp"

#include <algorithm>
#include <set>

#include "common/error.hpp"

namespace lumora::json_record {
namespace {

std::string quoted_field(std::string_view field) {
    return "`" + std::string(field) + "`";
}

// The library's type name is "number" for integers and fractions alike, so 1.5 given for an
// integer field would read "found number, expected an integer"; fractions get their own wording.
std::string found_type(const nlohmann::json& value) {
    return value.is_number_float() ? "a fraction" : std::string(value.type_name());
}

[[noreturn]] void throw_invalid_type(const nlohmann::json& value, std::string_view field,
                                     std::string_view expected) {
    throw Error("invalid type for field " + quoted_field(field) + ": found " + found_type(value) +
                ", expected " + std::string(expected));
}

}  // namespace

// The parse callback sees each key as it arrives. With fields a and b, {"a":1,"x":2,"x":3,"a":4}
// passes both x members and throws at the second a, while {"b":{"a":1},"a":2} is accepted because
// the inner a lies at depth 2.
nlohmann::json parse_text(std::string_view text, FieldNames fields) {
    std::set<std::string, std::less<>> seen;
    // Depth 1 key events are exactly the members of a top-level object.
    const auto refuse_repeated_fields = [&](int depth, nlohmann::json::parse_event_t event,
                                            nlohmann::json& parsed) {
        if (depth == 1 && event == nlohmann::json::parse_event_t::key) {
            const auto& key = parsed.get_ref<const std::string&>();
            const bool is_field = std::find(fields.begin(), fields.end(), key) != fields.end();
            if (is_field && !seen.insert(key).second) {
                throw Error("duplicate field " + quoted_field(key));
            }
        }
        // Returning false would drop the value from the result.
        return true;
    };
    try {
        // An Error thrown by the callback is not a parse_error, so it leaves here with its own
        // text.
        return nlohmann::json::parse(text, refuse_repeated_fields);
    } catch (const nlohmann::json::parse_error& error) {
        throw Error(error.what());
    }
}

// The pointers stay valid only while the record lives and is not modified. Null, strings and
// numbers are refused as neither form.
std::vector<const nlohmann::json*> field_values(const nlohmann::json& record, FieldNames fields) {
    std::vector<const nlohmann::json*> values;
    values.reserve(fields.size());
    const std::string expected_count = std::to_string(fields.size());
    if (record.is_array()) {
        // Array values carry no names, so the exact count is what lets position i stand for field
        // i.
        if (record.size() != fields.size()) {
            throw Error("invalid length " + std::to_string(record.size()) +
                        ", expected an array of " + expected_count + " values");
        }
        for (const auto& value : record)
            values.push_back(&value);
        return values;
    }
    if (!record.is_object()) {
        throw Error("invalid type: found " + found_type(record) +
                    ", expected an object or an array of " + expected_count + " values");
    }
    for (std::string_view field : fields) {
        const auto member = record.find(field);
        if (member == record.end())
            throw Error("missing field " + quoted_field(field));
        values.push_back(&*member);
    }
    return values;
}

std::string read_string(const nlohmann::json& value, std::string_view field) {
    if (!value.is_string())
        throw_invalid_type(value, field, "a string");
    return value.get<std::string>();
}

bool read_flag(const nlohmann::json& value, std::string_view field) {
    if (!value.is_boolean())
        throw_invalid_type(value, field, "a boolean");
    return value.get<bool>();
}

std::int64_t read_integer(const nlohmann::json& value, std::string_view field, std::int64_t min,
                          std::int64_t max) {
    const std::string expected =
        "an integer from " + std::to_string(min) + " to " + std::to_string(max);
    if (!value.is_number_integer())
        throw_invalid_type(value, field, expected);
    // With max at -1, the cast alone would give 18446744073709551615 and admit any unsigned value,
    // hence the sign test before it.
    const bool in_range =
        value.is_number_unsigned()
            ? max >= 0 && value.get<std::uint64_t>() <= static_cast<std::uint64_t>(max)
            : value.get<std::int64_t>() >= min && value.get<std::int64_t>() <= max;
    if (!in_range) {
        throw Error("invalid value for field " + quoted_field(field) + ": " + value.dump() +
                    ", expected " + expected);
    }
    return value.get<std::int64_t>();
}

}  // namespace lumora::json_record
