#pragma once

#include <span>
#include <string_view>

namespace lumora {

// Synchronous commands run on the main thread inside the dispatcher call;
// asynchronous ones run as tasks on the runtime.
enum class CommandKind { sync, async };

struct CommandSpec {
    std::string_view name;
    CommandKind kind;
};

// Every command the page may invoke, sorted by name.
std::span<const CommandSpec> command_table();

// Exact, case-sensitive match of the whole name; nothing for any other name.
const CommandSpec* find_command(std::string_view name);

}  // namespace lumora
