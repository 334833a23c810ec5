#pragma once

#include <string_view>

namespace lumora {

// The URL-opening plug-in's scope: a mail address, a telephone number, or an http
// or https address, matched with Unicode word characters so that international
// names ("https://пример.рф/") open as well. Anything else (ftp:, file:, a
// program's name) is refused.
bool opener_allows(std::string_view url);

}  // namespace lumora
