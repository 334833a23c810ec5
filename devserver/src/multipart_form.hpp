#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumora::devserver {

// One part of a multipart/form-data body (RFC 7578).
struct FormPart {
    std::string name;
    std::optional<std::string> file_name;
    std::string content_type;  // "text/plain" when the part names none
    std::string content;
};

// The parts of a body whose Content-Type is multipart/form-data with a boundary;
// nothing when the type or the body does not have that form. Names are read as a
// browser and libcurl write them: quoted, with %22, %0D and %0A standing for a
// quote, CR and LF.
std::optional<std::vector<FormPart>> parse_form_data(std::string_view content_type,
                                                     std::string_view body);

}  // namespace lumora::devserver
