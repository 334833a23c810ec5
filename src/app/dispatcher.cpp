/*
 * Takes an invocation from the page to its handler and turns the outcome into a resolve or a
 * reject. dispatch_command consults the command table first, then the registered handlers; a
 * synchronous handler runs inside the call, an asynchronous one is handed to the runtime as a
 * task. What a handler throws becomes the rejection text.
 */
#include "app/dispatcher.hpp"

#include <exception>

#include "app/app.hpp"
#include "app/command_handlers.hpp"
#include "app/command_table.hpp"

namespace lumora {
namespace {

void reject_with_exception(Reply& reply, std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        reply.reject(e.what());
    } catch (...) {
        reply.reject("Command failed");
    }
}

void run_sync(const SyncHandler& handler, const std::shared_ptr<App>& app, Invocation invocation) {
    try {
        // Only the payload is moved out; the reply stays in the invocation for the answer below.
        CommandArgs args(invocation.command, std::move(invocation.payload),
                         invocation.window_label);
        invocation.reply.resolve(handler(app, args));
    } catch (...) {
        reject_with_exception(invocation.reply, std::current_exception());
    }
}

// The task owns the invocation; its reply is answered on every path.
boost::asio::awaitable<void> run_async(AsyncHandler handler, std::shared_ptr<App> app,
                                       Invocation invocation) {
    std::exception_ptr failure;
    try {
        CommandArgs args(invocation.command, std::move(invocation.payload),
                         invocation.window_label);
        invocation.reply.resolve(co_await handler(std::move(app), std::move(args)));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        reject_with_exception(invocation.reply, failure);
}

}  // namespace

std::string command_not_found_text(const std::string& name) {
    return "Command " + name + " not found";
}

bool dispatch_command(const std::shared_ptr<App>& app, Invocation& invocation) {
    // A name in the table but without a handler passes this check, is rejected below and still
    // returns true.
    if (find_command(invocation.command) == nullptr)
        return false;

    const CommandHandler* handler = app->commands().find(invocation.command);
    if (handler == nullptr) {
        invocation.reply.reject(command_not_found_text(invocation.command));
    } else if (const auto* sync = std::get_if<SyncHandler>(handler)) {
        run_sync(*sync, app, std::move(invocation));
    } else {
        const auto& async = std::get<AsyncHandler>(*handler);
        // Copied first, because spawn's arguments are evaluated in no fixed order and one of them
        // moves the invocation away.
        std::string name = invocation.command;
        // run_async takes the handler by value, so its captures live in the coroutine frame for as
        // long as the task does.
        app->runtime().spawn(std::move(name), run_async(async, app, std::move(invocation)));
    }
    return true;
}

}  // namespace lumora
