#pragma once

#include <nlohmann/json.hpp>
#include <span>
#include <string_view>

namespace lumora::json_record {

struct Shape;

// A record's field and the shape of its value (nullptr: nothing inside it is a record).
struct ShapeField {
    std::string_view name;
    const Shape* shape = nullptr;
};

// Where records sit inside a value. The parsed value keeps only the last of repeated
// members, so a record's field given twice has to be refused while the text is read.
struct Shape {
    enum class Kind { record, list };
    Kind kind;
    // A record's fields, in declared order.
    std::span<const ShapeField> fields = {};
    // Whether a record is also taken as an array of one value per field.
    bool array_form = false;
    // A list's elements.
    const Shape* element = nullptr;
};

// The one place where JSON text from outside is parsed. The text holds one value and
// nothing but white space after it; a field given twice in an object where `shape` places
// a record is refused with json_decode::DecodeError "duplicate field `x`" (repeats of
// other members are not). Text that is no JSON throws lumora::Error with the parser's
// message, and so does text nested deeper than max_json_depth (common/json_depth.hpp).
nlohmann::json parse_text(std::string_view text, const Shape* shape);

}  // namespace lumora::json_record
