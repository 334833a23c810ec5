/*
 * Shows, focuses and creates windows, each addressed by its label in the shell. The chat command
 * builds a description from the chat id, brings forward a window that already bears that label,
 * and otherwise waits for a new one. That wait joins two styles: the shell reports through a
 * callback, while the coroutine resumes on its own executor.
 */
#include "app/windows.hpp"

#include <algorithm>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <memory>

#include "app/app.hpp"
#include "common/error.hpp"

namespace lumora {
namespace {

constexpr const char* main_window = "main";

bool has_window(Shell& shell, const std::string& label) {
    auto labels = shell.window_labels();
    return std::find(labels.begin(), labels.end(), label) != labels.end();
}

// Starts the window's creation on the shell; a plain function object that owns
// the window's description until the shell has taken it.
struct OpenWindowInitiation {
    Shell& shell;
    WindowSpec spec;

    // The completion handler can be moved but not copied, so it sits behind a shared pointer that
    // both nested callbacks can hold.
    template <typename Handler>
    void operator()(Handler handler) {
        // The shell calls back on its own loop; the task resumes on its executor.
        auto shared = std::make_shared<Handler>(std::move(handler));
        shell.open_window(spec, [shared](std::optional<std::string> error) {
            auto executor = boost::asio::get_associated_executor(*shared);
            // Posting, rather than calling the handler here, keeps the coroutine's next steps out
            // of the shell's callback. The error moves along because it must outlive that
            // callback.
            boost::asio::post(executor, [shared, error = std::move(error)]() mutable {
                (*shared)(std::move(error));
            });
        });
    }
};

}  // namespace

void show_main_window(App& app) {
    auto& shell = app.shell();
    std::string label = main_window;
    if (!has_window(shell, label)) {
        auto labels = shell.window_labels();
        if (labels.empty()) {
            return;
        }
        // With the labels "chat-7" and "chat-9" listed and no "main", the first one, "chat-7", is
        // taken.
        label = labels.front();
    }
    shell.show_window(label);
    shell.focus_window(label);
}

// The label comes from the id alone, so chat 42 gives "chat-42" each time; the command below
// relies on this to find a window already open.
WindowSpec chat_window_spec(std::int64_t chat_id) {
    const auto id = std::to_string(chat_id);
    return WindowSpec{.label = "chat-" + id,
                      .page = "index.html?chat=" + id,
                      .title = "Lumora — chat #" + id,
                      .width = 640,
                      .height = 540,
                      .min_width = 400,
                      .min_height = 320};
}

boost::asio::awaitable<std::optional<std::string>> open_window_async(Shell& shell,
                                                                     WindowSpec spec) {
    return boost::asio::async_initiate<decltype(boost::asio::use_awaitable),
                                       void(std::optional<std::string>)>(
        OpenWindowInitiation{shell, std::move(spec)}, boost::asio::use_awaitable);
}

void register_window_commands(CommandHandlers& handlers) {
    handlers.add_async("open_chat_window",
                       [](std::shared_ptr<App> app,
                          CommandArgs args) -> boost::asio::awaitable<nlohmann::ordered_json> {
                           auto spec = chat_window_spec(args.i64("chatId"));
                           auto& shell = app->shell();
                           if (has_window(shell, spec.label)) {
                               shell.show_window(spec.label);
                               shell.focus_window(spec.label);
                               co_return nullptr;
                           }
                           // An empty optional means the window was created; a text in it is the
                           // failure, thrown so that the command fails with it.
                           std::optional<std::string> error =
                               co_await open_window_async(shell, spec);
                           if (error) {
                               throw Error(*error);
                           }
                           co_return nullptr;
                       });
}

}  // namespace lumora
