#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

#include "common/json_decode.hpp"

// How the strict record readers word their refusals. Records read for different callers
// keep the texts those callers have always shown, so each text is a template whose named
// placeholders the reader fills in:
//   {type}              the refused value's JSON type: "string", "number", "object", ...
//   {type_or_fraction}  the same, but "a fraction" for a number written with a fraction or
//                       an exponent
//   {described}         json_decode::describe of the value: "integer `5`", "sequence", ...
//   {value}             the value's compact JSON text (out of range only)
//   {accepted}          what the record takes: "an object" or "an object or an array of
//                       7 values"
//   {field}, {expected} the field and what its type takes: "a string", "an integer from 0
//                       to 255", "an array"
//   {length}, {count}   an array form's length and the record's number of fields
namespace lumora::json_record {

struct Wording {
    // A record that is neither an object nor, where the record takes it, an array.
    std::string_view not_a_record = "invalid type: found {type_or_fraction}, expected {accepted}";
    // An array form with another number of values than the record has fields.
    std::string_view wrong_length = "invalid length {length}, expected an array of {count} values";
    // A list of records that is no array.
    std::string_view not_a_list = "invalid type: found {type_or_fraction}, expected an array";
    // A field's value of another JSON type than the field's.
    std::string_view wrong_type =
        "invalid type for field `{field}`: found {type_or_fraction}, expected {expected}";
    // A field's value of the field's JSON type that the field does not take.
    std::string_view out_of_range =
        "invalid value for field `{field}`: {value}, expected {expected}";
};

// Each throws json_decode::DecodeError with its text.
[[noreturn]] void refuse_record(const Wording& wording, const nlohmann::json& value,
                                bool array_form, std::size_t count);
[[noreturn]] void refuse_length(const Wording& wording, std::size_t length, std::size_t count);
[[noreturn]] void refuse_list(const Wording& wording, const nlohmann::json& value);
[[noreturn]] void refuse_field(const Wording& wording, std::string_view field,
                               json_decode::Fault fault, const nlohmann::json& value,
                               std::string_view expected);
// The texts every record shares.
[[noreturn]] void refuse_missing(std::string_view field);
[[noreturn]] void refuse_duplicate(std::string_view field);

}  // namespace lumora::json_record
