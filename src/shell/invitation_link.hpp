#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace lumora {

// An address the desktop handed to the program (a click on a link, the program
// started with it) that is an invitation link: the "lumoraim:" scheme in any
// letter case, printable ASCII only (an address is percent-encoded), at most
// `max_invitation_link_length` bytes. The page reads what the link says; the
// native side only keeps anything else from reaching it.
inline constexpr std::size_t max_invitation_link_length = 2048;
std::optional<std::string> invitation_link(const std::string& address);

}  // namespace lumora
