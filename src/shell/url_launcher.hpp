#pragma once

#include <string>

namespace lumora {

// Opens the address with the desktop's default handler. Throws lumora::Error
// with the desktop's message, or when the address is outside the opener's scope.
void open_with_default_handler(const std::string& url);

}  // namespace lumora
