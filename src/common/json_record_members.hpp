#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "common/json_record_decode.hpp"
#include "common/json_record_wording.hpp"

namespace lumora::json_record {

enum class Presence {
    required,    // refused when absent
    optional,    // absent or null: none
    or_default,  // absent or null: the record's default
    omittable,   // read as optional; written only when it holds a value, never as null
};

// A field as the member reader looks it up.
struct FieldSpec {
    std::string_view name;
    Presence presence = Presence::required;
};

// How one kind of record is read.
struct Options {
    Wording wording{};
    // Whether the record may also be an array of one value per field, in field order.
    bool array_form = false;
    // Whether a missing required field is refused before any field is decoded, or each
    // field is checked in its turn (a mistyped field then comes ahead of a later missing one).
    bool missing_fields_first = true;
};

// The members of one record value: an object's member named as a field, or the array
// form's value at the field's position. Members that name no field are ignored. A view:
// the value, the fields and the options must outlive it.
class Members {
  public:
    // Refuses (json_decode::DecodeError) a value that is no record of these fields and,
    // with `missing_fields_first`, one that lacks a required field.
    Members(const nlohmann::json& record, std::span<const FieldSpec> fields,
            const Options& options);

    template <class T>
    T required(std::string_view field) const {
        const nlohmann::json* value = find(field);
        if (value == nullptr)
            refuse_missing(field);
        return decode_value<T>(*value, {field, options_.wording});
    }

    // Nothing when the member is absent or null.
    template <class T>
    std::optional<T> optional(std::string_view field) const {
        const nlohmann::json* value = find(field);
        if (value == nullptr || value->is_null())
            return std::nullopt;
        return decode_value<T>(*value, {field, options_.wording});
    }

    // `fallback` when the member is absent or null.
    template <class T>
    T or_default(std::string_view field, T fallback) const {
        std::optional<T> value = optional<T>(field);
        return value ? std::move(*value) : std::move(fallback);
    }

  private:
    // The field's value; nullptr when the object has no member of its name.
    const nlohmann::json* find(std::string_view field) const;

    const nlohmann::json& record_;
    std::span<const FieldSpec> fields_;
    const Options& options_;
};

}  // namespace lumora::json_record
