#pragma once

#include <functional>

namespace lumora {

// Runs the work on the GTK main loop: at once when called there, else as soon as
// the loop gets to it. Never waits for it.
void run_on_main_loop(std::function<void()> work);

// Queues the work for a later turn of the main loop, even when called there.
void defer_to_main_loop(std::function<void()> work);

}  // namespace lumora
