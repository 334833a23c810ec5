// A stand-in for the application core around the real GtkShell, so that the
// shell's windows, bridge, events and tray can be driven without the core.
#include <spdlog/sinks/stdout_sinks.h>

#include <cstring>
#include <memory>

#include "common/log.hpp"
#include "config/app_config.hpp"
#include "shell/gtk_shell.hpp"

int main(int argc, char** argv) {
    // The suite shows what the shell logged when a test fails.
    lumora::log::lib()->sinks().push_back(std::make_shared<spdlog::sinks::stderr_sink_mt>());
    lumora::ShellOptions options;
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
                if (id == "quit") {
                    shell.exit(0);
                } else {
                    shell.focus_window("main");
                }
            },
            [] {});
    };
    auto dispatch = [&shell](const std::string& window, lumora::BridgeInvocation call) {
        if (call.name == "get_identity") {
            call.reply->resolve({{"nickname", ""}, {"public_key", ""}, {"has_identity", false}});
        } else if (call.name == "echo") {
            call.reply->resolve({{"window", window}, {"args", call.args}});
        } else if (call.name == "fail") {
            call.reply->reject("Контакт не авторизован.");
        } else if (call.name == "emit") {
            shell.emit(call.args.value("event", ""), call.args.value("payload", nlohmann::json()));
            call.reply->resolve(nullptr);
        } else if (call.name == "tooltip") {
            shell.set_tray_tooltip(call.args.value("text", ""));
            call.reply->resolve(nullptr);
        } else if (call.name == "open_window") {
            lumora::WindowSpec spec{.label = call.args.value("label", ""),
                                    .page = call.args.value("page", ""),
                                    .title = "pop-out",
                                    .width = 640,
                                    .height = 540,
                                    .min_width = 400,
                                    .min_height = 320};
            shell.open_window(spec, [reply = call.reply](std::optional<std::string> error) {
                if (error) {
                    reply->reject(*error);
                } else {
                    reply->resolve(nullptr);
                }
            });
        } else {
            call.reply->reject("Command " + call.name + " not found");
        }
    };
    return shell.run(setup, dispatch);
}
