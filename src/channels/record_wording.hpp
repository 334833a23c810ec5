#pragma once

#include <string_view>

#include "common/json_record_wording.hpp"

namespace lumora {

// How the records of channels and the store word a refusal: the reader's own message,
// naming the value found and the struct expected. The two texts that name the struct
// are the record's own ("invalid type: {described}, expected struct Channel").
constexpr json_record::Wording struct_wording(std::string_view not_a_record,
                                              std::string_view wrong_length) {
    return json_record::Wording{
        .not_a_record = not_a_record,
        .wrong_length = wrong_length,
        .not_a_list = "invalid type: {described}, expected a sequence",
        .wrong_type = "invalid type for field `{field}`: {described}, expected {expected}",
    };
}

}  // namespace lumora
