/*
 * Checks each handler against the command table as it is registered and keeps it by name for the
 * dispatcher. Both public adders wrap their handler in the variant and meet in add, so the
 * alternative held tells which kind was given.
 */
#include "app/command_handlers.hpp"

#include <stdexcept>

#include "app/command_table.hpp"

namespace lumora {

void CommandHandlers::add_sync(std::string_view name, SyncHandler handler) {
    add(name, std::move(handler));
}

void CommandHandlers::add_async(std::string_view name, AsyncHandler handler) {
    add(name, std::move(handler));
}

void CommandHandlers::add(std::string_view name, CommandHandler handler) {
    const CommandSpec* spec = find_command(name);
    if (spec == nullptr)
        throw std::logic_error("no command " + std::string(name) + " in the table");
    const auto kind =
        std::holds_alternative<SyncHandler>(handler) ? CommandKind::sync : CommandKind::async;
    if (kind != spec->kind) {
        throw std::logic_error("command " + std::string(name) + " has a handler of the wrong kind");
    }
    // emplace keeps the first handler when the name is taken, so a duplicate throws without
    // replacing it.
    if (!handlers_.emplace(std::string(name), std::move(handler)).second) {
        throw std::logic_error("command " + std::string(name) + " has two handlers");
    }
}

const CommandHandler* CommandHandlers::find(std::string_view name) const {
    // The map's std::less<> compares a string_view directly, without building a string.
    auto it = handlers_.find(name);
    return it == handlers_.end() ? nullptr : &it->second;
}

}  // namespace lumora
