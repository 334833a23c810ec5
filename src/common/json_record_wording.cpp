/*
 * Turns each kind of refusal into a DecodeError, pairing a message with a fault that tells a wrong
 * JSON type from an unacceptable value. Messages that depend on the record are filled in from its
 * Wording templates, mostly through word_value; those for missing and duplicate fields are fixed.
 */
#include "common/json_record_wording.hpp"

#include <fmt/format.h>

#include <string>

namespace lumora::json_record {
namespace {

using json_decode::DecodeError;
using json_decode::Fault;

// The parser stores 1.0 and 1e2 as floating point, so both become "a fraction", while 5 stays
// "number".
std::string type_or_fraction(const nlohmann::json& value) {
    return value.is_number_float() ? "a fraction" : value.type_name();
}

// A template whose placeholders name the refused value, filled in with `context`
// (further named arguments).
template <class... Context>
std::string word_value(std::string_view text, const nlohmann::json& value,
                       const Context&... context) {
    // The templates are known only at run time, so fmt cannot check them while compiling: a
    // placeholder with no matching argument throws fmt::format_error instead of a DecodeError.
    // Unused arguments are harmless, so a wording may leave placeholders out.
    return fmt::format(fmt::runtime(text), fmt::arg("type", value.type_name()),
                       fmt::arg("type_or_fraction", type_or_fraction(value)),
                       fmt::arg("described", json_decode::describe(value)), context...);
}

}  // namespace

void refuse_record(const Wording& wording, const nlohmann::json& value, bool array_form,
                   std::size_t count) {
    const std::string accepted =
        array_form ? "an object or an array of " + std::to_string(count) + " values" : "an object";
    throw DecodeError(word_value(wording.not_a_record, value, fmt::arg("accepted", accepted),
                                 fmt::arg("count", count)),
                      Fault::type);
}

void refuse_length(const Wording& wording, std::size_t length, std::size_t count) {
    // Fault::value, because the array itself was an accepted type and only its length is wrong.
    throw DecodeError(fmt::format(fmt::runtime(wording.wrong_length), fmt::arg("length", length),
                                  fmt::arg("count", count)),
                      Fault::value);
}

void refuse_list(const Wording& wording, const nlohmann::json& value) {
    throw DecodeError(word_value(wording.not_a_list, value), Fault::type);
}

void refuse_field(const Wording& wording, std::string_view field, Fault fault,
                  const nlohmann::json& value, std::string_view expected) {
    // A type fault names the kind of value found, any other fault quotes the value itself. With
    // the default wording, 300 refused for a u8 field ends in "300, expected an integer from 0 to
    // 255".
    if (fault == Fault::type) {
        throw DecodeError(word_value(wording.wrong_type, value, fmt::arg("field", field),
                                     fmt::arg("expected", expected)),
                          fault);
    }
    throw DecodeError(
        fmt::format(
            fmt::runtime(wording.out_of_range), fmt::arg("field", field),
            fmt::arg("value", value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)),
            fmt::arg("expected", expected)),
        fault);
}

void refuse_missing(std::string_view field) {
    throw DecodeError("missing field `" + std::string(field) + "`", Fault::value);
}

void refuse_duplicate(std::string_view field) {
    throw DecodeError("duplicate field `" + std::string(field) + "`", Fault::value);
}

}  // namespace lumora::json_record
