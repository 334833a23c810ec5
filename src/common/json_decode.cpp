/*
 * Decodes JSON values into C++ types and refuses whatever would not fit, with a message naming the
 * refused value and the expected type. Each decoder checks the JSON type before it reads the
 * value, so get<> never converts silently. A wrong JSON type is reported as Fault::type, an
 * integer out of range as Fault::value.
 */
#include "common/json_decode.hpp"

#include <limits>

namespace lumora::json_decode {
namespace {

// Being [[noreturn]], it lets integer_in_range end in a call to it without a return value.
[[noreturn]] void refuse_type(const nlohmann::json& value, std::string_view expected) {
    throw DecodeError("invalid type: " + describe(value) + ", expected " + std::string(expected),
                      Fault::type);
}

[[noreturn]] void refuse_value(const nlohmann::json& value, std::string_view expected) {
    throw DecodeError("invalid value: " + describe(value) + ", expected " + std::string(expected),
                      Fault::value);
}

// An integer in [min, max]; floats are refused even when whole, as a JSON reader
// for integers does.
template <class Integer>
Integer integer_in_range(const nlohmann::json& value, std::string_view expected) {
    constexpr auto min = std::numeric_limits<Integer>::min();
    constexpr auto max = std::numeric_limits<Integer>::max();
    // Must be tested first, since is_number_integer() is also true for unsigned values. For u8,
    // 300 exceeds 255 and gives "invalid value: integer `300`, expected u8".
    if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(max))
            refuse_value(value, expected);
        return static_cast<Integer>(number);
    }
    if (value.is_number_integer()) {
        auto number = value.get<std::int64_t>();
        // Handles values stored as signed, such as every negative number. The test for number > 0
        // keeps a negative one from wrapping to a huge unsigned value and being refused: -1 passes
        // as i32, but fails as u8 because min is 0.
        if (number < static_cast<std::int64_t>(min) ||
            (number > 0 && static_cast<std::uint64_t>(number) > static_cast<std::uint64_t>(max))) {
            refuse_value(value, expected);
        }
        return static_cast<Integer>(number);
    }
    refuse_type(value, expected);
}

}  // namespace

std::string describe(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::string:
            // With the default handler dump() throws on invalid UTF-8; here such bytes are
            // replaced, so the message can always be built. dump() also adds the quotes and
            // escapes.
            return "string " + value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
            return "integer `" + value.dump() + "`";
        case nlohmann::json::value_t::number_float:
            return "floating point `" + value.dump() + "`";
        case nlohmann::json::value_t::boolean:
            return "boolean `" + value.dump() + "`";
        case nlohmann::json::value_t::null:
            return "null";
        case nlohmann::json::value_t::array:
            return "sequence";
        case nlohmann::json::value_t::object:
            return "map";
        // Binary values end here, among them the arrays packed by
        // parse_untrusted_json_with_byte_arrays.
        default:
            return "a value of no JSON type";
    }
}

std::string text(const nlohmann::json& value) {
    if (!value.is_string())
        refuse_type(value, "a string");
    return value.get<std::string>();
}

bool boolean(const nlohmann::json& value) {
    if (!value.is_boolean())
        refuse_type(value, "a boolean");
    return value.get<bool>();
}

std::uint8_t u8(const nlohmann::json& value) {
    return integer_in_range<std::uint8_t>(value, "u8");
}

std::uint32_t u32(const nlohmann::json& value) {
    return integer_in_range<std::uint32_t>(value, "u32");
}

std::int32_t i32(const nlohmann::json& value) {
    return integer_in_range<std::int32_t>(value, "i32");
}

std::int64_t i64(const nlohmann::json& value) {
    return integer_in_range<std::int64_t>(value, "i64");
}

double number(const nlohmann::json& value) {
    if (!value.is_number())
        refuse_type(value, "f64");
    // Integers beyond 2^53 may be rounded, as a double cannot hold them all.
    return value.get<double>();
}

// Has the signature of the other decoders, so it can serve as the element decoder of list().
nlohmann::json any(const nlohmann::json& value) {
    return value;
}

std::vector<std::uint8_t> bytes(const nlohmann::json& value) {
    // One bad element refuses the whole list. A binary value is no array and is refused too, so a
    // packed one has to go through byte_array_as_numbers first.
    return list(value, u8);
}

}  // namespace lumora::json_decode
