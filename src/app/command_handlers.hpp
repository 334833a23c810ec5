#pragma once

#include <boost/asio/awaitable.hpp>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

#include "app/command_args.hpp"

namespace lumora {

class App;

// A synchronous handler runs on the main thread; it answers with its result
// (members in the order it wrote them) or throws lumora::Error with the text the
// page receives.
using SyncHandler =
    std::function<nlohmann::ordered_json(const std::shared_ptr<App>& app, const CommandArgs& args)>;
// An asynchronous handler is a coroutine on the runtime, with the same contract.
using AsyncHandler = std::function<boost::asio::awaitable<nlohmann::ordered_json>(
    std::shared_ptr<App> app, CommandArgs args)>;

using CommandHandler = std::variant<SyncHandler, AsyncHandler>;

// The handlers built so far, by command name. Each subsystem adds its own at
// start-up (see command_registration.cpp); a command of the table without a
// handler answers "not found" until its handler is added.
class CommandHandlers {
  public:
    // Throws std::logic_error for a name outside the command table, a handler of
    // the other kind than the table's, or a name added twice: all are mistakes
    // in the program, not in its input.
    void add_sync(std::string_view name, SyncHandler handler);
    void add_async(std::string_view name, AsyncHandler handler);

    const CommandHandler* find(std::string_view name) const;

  private:
    void add(std::string_view name, CommandHandler handler);

    std::map<std::string, CommandHandler, std::less<>> handlers_;
};

}  // namespace lumora
