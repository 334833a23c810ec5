/*
 * Checks the outer form of a record once, then looks up single fields by name. The constructor
 * settles that the value is an object or, where allowed, an array with one value per field. find()
 * relies on this when it indexes the array without a bounds check, so a null result comes only
 * from the object form.
 */
#include "common/json_record_members.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace lumora::json_record {

Members::Members(const nlohmann::json& record, std::span<const FieldSpec> fields,
                 const Options& options)
    : record_(record), fields_(fields), options_(options) {
    if (record.is_array() && options.array_form) {
        if (record.size() != fields.size())
            refuse_length(options.wording, record.size(), fields.size());
        return;
    }
    if (!record.is_object())
        refuse_record(options.wording, record, options.array_form, fields.size());
    if (options.missing_fields_first) {
        for (const FieldSpec& field : fields) {
            // contains() is true for a null member, so a required field given as null passes here
            // and is left to its decoder.
            if (field.presence == Presence::required && !record.contains(field.name))
                refuse_missing(field.name);
        }
    }
}

const nlohmann::json* Members::find(std::string_view field) const {
    const auto position = std::find_if(fields_.begin(), fields_.end(),
                                       [&](const FieldSpec& spec) { return spec.name == field; });
    if (position == fields_.end())
        throw std::logic_error("field `" + std::string(field) + "` is not one of the record's");
    if (record_.is_array())
        return &record_[static_cast<std::size_t>(position - fields_.begin())];
    const auto member = record_.find(field);
    return member == record_.end() ? nullptr : &*member;
}

}  // namespace lumora::json_record
