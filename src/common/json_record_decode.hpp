#pragma once

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/json_decode.hpp"
#include "common/json_record_wording.hpp"

// Typed decoders of a record's field values, built on the strict decoders of
// common/json_decode.hpp; their refusals name the field in its record's wording.
namespace lumora::json_record {

// Reads a declared record (common/json_record.hpp); a field holding one decodes with it.
template <class T>
T read(const nlohmann::json& value);

// The field a value is decoded for.
struct FieldContext {
    std::string_view name;
    const Wording& wording;
};

template <class T>
struct IsList : std::false_type {};
template <class T>
struct IsList<std::vector<T>> : std::true_type {};

template <class Integer>
std::string integer_range() {
    return "an integer from " + std::to_string(+std::numeric_limits<Integer>::min()) + " to " +
           std::to_string(+std::numeric_limits<Integer>::max());
}

// `decode` applied to the value, its refusal worded for the field.
template <class Decode>
auto decode_strictly(const nlohmann::json& value, const FieldContext& field, Decode decode,
                     std::string_view expected) {
    try {
        return decode(value);
    } catch (const json_decode::DecodeError& error) {
        refuse_field(field.wording, field.name, error.fault(), value, expected);
    }
}

// A field's value as T: text, a flag, an integer within its type (u8, u32, i32, i64; never a
// fraction, not even 1.0 or 1e2), a number (double), any JSON value, a list of these, or a declared
// record.
template <class T>
T decode_value(const nlohmann::json& value, const FieldContext& field) {
    if constexpr (std::is_same_v<T, std::string>) {
        return decode_strictly(value, field, json_decode::text, "a string");
    } else if constexpr (std::is_same_v<T, bool>) {
        return decode_strictly(value, field, json_decode::boolean, "a boolean");
    } else if constexpr (std::is_same_v<T, std::uint8_t>) {
        return decode_strictly(value, field, json_decode::u8, integer_range<T>());
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
        return decode_strictly(value, field, json_decode::u32, integer_range<T>());
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        return decode_strictly(value, field, json_decode::i32, integer_range<T>());
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return decode_strictly(value, field, json_decode::i64, integer_range<T>());
    } else if constexpr (std::is_same_v<T, double>) {
        return decode_strictly(value, field, json_decode::number, "a number");
    } else if constexpr (std::is_same_v<T, nlohmann::json>) {
        return value;
    } else if constexpr (IsList<T>::value) {
        if (!value.is_array())
            refuse_field(field.wording, field.name, json_decode::Fault::type, value, "an array");
        T list;
        list.reserve(value.size());
        for (const auto& element : value)
            list.push_back(decode_value<typename T::value_type>(element, field));
        return list;
    } else {
        return read<T>(value);
    }
}

}  // namespace lumora::json_record
