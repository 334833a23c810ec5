#pragma once

#include <string>
#include <string_view>

#include "config/shell_grant.hpp"

namespace lumora {

// The application's own URI scheme, under which the embedded UI is served.
inline constexpr std::string_view app_scheme = "lumora";

// "lumora://localhost/<page>", the address a window loads for a page of the UI
// ("index.html", "index.html?chat=7").
std::string app_page_url(std::string_view page);

// Whether a page address belongs to the application's scheme.
PageOrigin origin_of_page(std::string_view uri);

}  // namespace lumora
