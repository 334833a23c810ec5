#pragma once

#include <string_view>

namespace lumora {

// Whether the text is a media type "type/subtype", each part a token of RFC 9110
// (no parameters, no blanks): what may stand in a part's Content-Type header
// without changing the headers around it.
bool is_media_type(std::string_view text);

}  // namespace lumora
