#pragma once

#include <string>
#include <string_view>

namespace lumora {

// Ten groups of nine digits from SHA-256 of the two key texts, the smaller (by bytes)
// first, so both users get the same number. The texts are taken as they are: neither
// decoded, trimmed nor checked.
std::string compute_safety_number(std::string_view first_key, std::string_view second_key);

}  // namespace lumora
