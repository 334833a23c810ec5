/*
 * Passes on an address unchanged when its length, scheme and bytes fit, and gives nothing
 * otherwise.
 */
#include "shell/invitation_link.hpp"

#include <glib.h>

#include <algorithm>
#include <string_view>

namespace lumora {

std::optional<std::string> invitation_link(const std::string& address) {
    constexpr std::string_view scheme = "lumoraim:";
    // The scheme is 9 bytes and alone is no link, so 10 to 2048 bytes can pass.
    if (address.size() > max_invitation_link_length || address.size() <= scheme.size() ||
        g_ascii_strncasecmp(address.c_str(), scheme.data(), scheme.size()) != 0)
        return std::nullopt;
    const bool printable =
        std::all_of(address.begin(), address.end(), [](char c) { return c > ' ' && c < 0x7f; });
    if (!printable)
        return std::nullopt;
    return address;
}

}  // namespace lumora
