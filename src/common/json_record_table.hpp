#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "common/json_record_members.hpp"

// Declaring a record type: a function beside its struct, found by argument-dependent
// lookup, lists its fields in order with their presence and the reading options:
//
//     constexpr auto json_record_table(std::type_identity<Invite>) {
//         using namespace json_record;
//         return table(Options{}, required("from_pk", &Invite::from_pk),
//                      optional("note", &Invite::note), or_default("muted", &Invite::muted));
//     }
//
// common/json_record.hpp reads, parses and writes every type declared so.
namespace lumora::json_record {

template <class Record, class Member, Presence kind>
struct Field {
    using member_type = Member;
    static constexpr Presence presence = kind;

    std::string_view name;
    Member Record::*member;
};

template <class Record, class Member>
constexpr auto required(std::string_view name, Member Record::*member) {
    return Field<Record, Member, Presence::required>{name, member};
}

template <class Record, class Value>
constexpr auto optional(std::string_view name, std::optional<Value> Record::*member) {
    return Field<Record, std::optional<Value>, Presence::optional>{name, member};
}

// Read as optional; left out of the written object when empty.
template <class Record, class Value>
constexpr auto omittable(std::string_view name, std::optional<Value> Record::*member) {
    return Field<Record, std::optional<Value>, Presence::omittable>{name, member};
}

// Absent or null: the value the member has in a default-constructed record.
template <class Record, class Member>
constexpr auto or_default(std::string_view name, Member Record::*member) {
    return Field<Record, Member, Presence::or_default>{name, member};
}

template <class... Fields>
struct Table {
    Options options;
    std::tuple<Fields...> fields;
};

template <class... Fields>
constexpr Table<Fields...> table(Options options, Fields... fields) {
    return {options, {fields...}};
}

template <class T>
concept Declared = requires {
    json_record_table(std::type_identity<T>{});
};

template <Declared T>
inline constexpr auto table_of = json_record_table(std::type_identity<T>{});

// Calls `visit` with each field of T in declared order.
template <Declared T, class Visit>
void for_each_field(Visit&& visit) {
    std::apply([&](const auto&... field) { (visit(field), ...); }, table_of<T>.fields);
}

// T's fields as the member reader looks them up.
template <Declared T>
inline constexpr auto field_specs = std::apply(
    [](const auto&... field) {
        return std::array<FieldSpec, sizeof...(field)>{{{field.name, field.presence}...}};
    },
    table_of<T>.fields);

}  // namespace lumora::json_record
