#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Strict reading of records with declared fields (the message envelope, the settings
// record). A record is either an object holding every field once, in any order, with
// other members ignored, or an array of exactly one value per field in field order.
// Every fault throws lumora::Error with a message that names it.
namespace lumora::json_record {

using FieldNames = std::span<const std::string_view>;

// Parses text that must hold one value and nothing but white space after it; a field
// of the record that appears twice in the top-level object is refused (repeats of
// members the record ignores are not).
nlohmann::json parse_text(std::string_view text, FieldNames fields);

// The value of each field, in field order; the pointers point into `record`.
std::vector<const nlohmann::json*> field_values(const nlohmann::json& record, FieldNames fields);

std::string read_string(const nlohmann::json& value, std::string_view field);
bool read_flag(const nlohmann::json& value, std::string_view field);
// An integer (not a fraction) within [min, max].
std::int64_t read_integer(const nlohmann::json& value, std::string_view field, std::int64_t min,
                          std::int64_t max);

}  // namespace lumora::json_record
