#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include "app/command_handlers.hpp"
#include "app/shell.hpp"

namespace lumora {

class App;

// Shows and focuses "main"; without it, any one window there is. Creates none.
void show_main_window(App& app);

// The pop-out window of one chat: "chat-{id}" on the page "index.html?chat={id}".
WindowSpec chat_window_spec(std::int64_t chat_id);

// Creates the window on the shell's main loop and resumes once it is there;
// the window system's message when it cannot be created.
boost::asio::awaitable<std::optional<std::string>> open_window_async(Shell& shell, WindowSpec spec);

// open_chat_window.
void register_window_commands(CommandHandlers& handlers);

}  // namespace lumora
