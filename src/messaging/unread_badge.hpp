#pragma once

#include <cstdint>

namespace lumora {

class Shell;

// Shows the total unread count on the tray: the badge icon and a tooltip with
// the count, or the plain icon and the product name when nothing is unread.
void show_unread_count_on_tray(Shell& shell, std::uint32_t total_unread);

}  // namespace lumora
