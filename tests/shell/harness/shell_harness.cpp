// A stand-in for the application core around the real GtkShell, so that the
// shell's windows, bridge, events and tray can be driven without the core.
#include <algorithm>
#include <cstring>
#include <memory>

#include "config/app_config.hpp"
#include "shell/gtk_shell.hpp"

// Passes two callbacks to the shell: setup prepares the main window and the tray, dispatch answers
// the page's calls with fixed replies. Each branch of dispatch settles the call's reply, at once
// or, for a new chat window, from the callback given to open_window.
int main(int argc, char** argv) {
    lumora::ShellOptions options;
    // Starts at 0, so the program's own name is passed on as well.
    for (int i = 0; i < argc; ++i) {
        options.command_line.emplace_back(argv[i]);
        if (std::strcmp(argv[i], "--automation") == 0) {
            options.automation = true;
        }
    }
    lumora::GtkShell shell(lumora::generate_context(), options);
    auto setup = [&shell] {
        shell.show_window("main");
        shell.focus_window("main");
        shell.hide_on_close("main");
        shell.create_tray(
            {{"open", "Открыть"}, {}, {"quit", "Выход"}},
            [&shell](const std::string& id) {
                // Any id but quit, open included, brings the main window forward.
                if (id == "quit") {
                    shell.exit(0);
                } else {
                    shell.focus_window("main");
                }
            },
            [] {});
    };
    auto dispatch = [&shell](const std::string&, lumora::BridgeInvocation call) {
        if (call.name == "get_identity") {
            call.reply->resolve({{"nickname", ""}, {"public_key", ""}, {"has_identity", false}});
        } else if (call.name == "set_tray_update_badge") {
            auto version = call.args.value("version", "");
            shell.set_tray_tooltip("⬆ Доступно обновление v" + version + "!");
            shell.emit("update-available-tray", version);
            call.reply->resolve(nullptr);
        } else if (call.name == "open_chat_window") {
            // A chatId of 7 gives the label chat-7 and the page index.html?chat=7; a call without
            // one counts as chat 0.
            auto id = std::to_string(call.args.value("chatId", 0));
            auto labels = shell.window_labels();
            // A chat that already has its window gets focus instead of a second window under the
            // same label.
            if (std::find(labels.begin(), labels.end(), "chat-" + id) != labels.end()) {
                shell.focus_window("chat-" + id);
                call.reply->resolve(nullptr);
                return;
            }
            lumora::WindowSpec spec{.label = "chat-" + id,
                                    .page = "index.html?chat=" + id,
                                    .title = "Lumora — chat #" + id,
                                    .width = 640,
                                    .height = 540,
                                    .min_width = 400,
                                    .min_height = 320};
            // The reply is copied into the callback because call ends with this function, and the
            // answer may come after that.
            shell.open_window(spec, [reply = call.reply](std::optional<std::string> error) {
                if (error) {
                    reply->reject(*error);
                } else {
                    reply->resolve(nullptr);
                }
            });
        } else {
            // An unknown name is still answered, so the caller is not left waiting.
            call.reply->reject("Command " + call.name + " not found");
        }
    };
    return shell.run(setup, dispatch);
}
