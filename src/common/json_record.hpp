#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/json_record_decode.hpp"
#include "common/json_record_members.hpp"
#include "common/json_record_table.hpp"
#include "common/json_record_text.hpp"
#include "common/json_record_wording.hpp"

// Strict JSON records, declared once beside their structs (common/json_record_table.hpp).
// Reading takes an object with every required field once (an optional or defaulted field
// may be absent or null; members that name no field are dropped) or, where the options
// allow it, an array of one value per field in field order. Writing gives an object of
// every field in declared order, with an empty optional as null (an empty omittable one is
// left out). Every refusal is a json_decode::DecodeError worded by the record's options.
namespace lumora::json_record {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Where a value of type T holds records, for the duplicate check while parsing
// (nullptr: nowhere).
template <class T>
struct ShapeOf {
    static constexpr bool holds_records = false;
    static constexpr const Shape* value = nullptr;
};

template <class T>
struct ShapeOf<std::optional<T>> : ShapeOf<T> {};

template <class T>
struct ShapeOf<std::vector<T>> {
    static constexpr bool holds_records = ShapeOf<T>::holds_records;
    static constexpr Shape list{.kind = Shape::Kind::list, .element = ShapeOf<T>::value};
    static constexpr const Shape* value = holds_records ? &list : nullptr;
};

template <Declared T>
struct ShapeOf<T> {
    static constexpr auto fields = std::apply(
        [](const auto&... field) {
            return std::array<ShapeField, sizeof...(field)>{
                {{field.name,
                  ShapeOf<typename std::remove_cvref_t<decltype(field)>::member_type>::value}...}};
        },
        table_of<T>.fields);
    static constexpr Shape record{.kind = Shape::Kind::record,
                                  .fields = fields,
                                  .array_form = table_of<T>.options.array_form};
    static constexpr bool holds_records = true;
    static constexpr const Shape* value = &record;
};

template <class Record, class Member, Presence presence>
void read_field(const Members& members, const Field<Record, Member, presence>& field,
                Record& record) {
    Member& member = record.*field.member;
    if constexpr (presence == Presence::required) {
        member = members.required<Member>(field.name);
    } else if constexpr (presence == Presence::optional || presence == Presence::omittable) {
        member = members.optional<typename Member::value_type>(field.name);
    } else {
        member = members.or_default<Member>(field.name, std::move(member));
    }
}

// A declared record, or a list of them.
template <class T>
T read(const nlohmann::json& value) {
    if constexpr (IsList<T>::value) {
        using Element = typename T::value_type;
        if (!value.is_array())
            refuse_list(table_of<Element>.options.wording, value);
        T list;
        list.reserve(value.size());
        for (const auto& element : value)
            list.push_back(read<Element>(element));
        return list;
    } else {
        static_assert(Declared<T>, "a record type needs its json_record_table");
        const Members members(value, field_specs<T>, table_of<T>.options);
        T record{};
        std::apply([&](const auto&... field) { (read_field(members, field, record), ...); },
                   table_of<T>.fields);
        return record;
    }
}

// Text holding a declared record, or a list of them; a record's field given twice is
// refused at every depth where T places a record.
template <class T>
T parse(std::string_view text) {
    return read<T>(parse_text(text, ShapeOf<T>::value));
}

template <class T>
nlohmann::ordered_json write(const T& value) {
    if constexpr (Declared<T>) {
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        for_each_field<T>([&](const auto& field) {
            const auto& member = value.*field.member;
            if constexpr (std::remove_cvref_t<decltype(field)>::presence == Presence::omittable) {
                if (!member)
                    return;
            }
            object[std::string(field.name)] = write(member);
        });
        return object;
    } else if constexpr (IsList<T>::value) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const auto& element : value)
            list.push_back(write(element));
        return list;
    } else if constexpr (IsOptional<T>::value) {
        return value ? write(*value) : nlohmann::ordered_json(nullptr);
    } else {
        return nlohmann::ordered_json(value);
    }
}

}  // namespace lumora::json_record
