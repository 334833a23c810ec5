#include "app/run.hpp"

#include <memory>
#include <optional>
#include <ostream>

#include "app/context_thread.hpp"
#include "app/setup.hpp"
#include "app/subsystem_hooks.hpp"

namespace lumora {
namespace {

constexpr std::size_t context_thread_stack_bytes = 8 * 1024 * 1024;

// Carries the final text of a failed setup through the shell's event loop.
class SetupFailure : public Error {
  public:
    using Error::Error;
};

// Turns what a setup step throws into the final text of the process.
template <typename Step>
void as_setup_step(Step step) {
    try {
        step();
    } catch (const StartupAbort& abort) {
        throw SetupFailure(abort.what());
    } catch (const std::exception& error) {
        throw SetupFailure(std::string("Failed to setup app: ") + error.what());
    }
}

// The key ring and the database are read off the main loop, so that the page's
// assets are served and it lays itself out meanwhile; invocations wait for
// start_serving as before.
void setup_and_serve(const std::weak_ptr<App>& weak_app) {
    auto stored = std::make_shared<std::optional<StoredStart>>();
    auto app = weak_app.lock();
    app->shell().run_off_main_loop(
        [weak_app, stored] {
            if (auto app = weak_app.lock())
                as_setup_step([&] { stored->emplace(read_stored_start(*app)); });
        },
        [weak_app, stored] {
            auto app = weak_app.lock();
            if (!app || !stored->has_value())
                return;
            as_setup_step([&] { finish_setup(app, std::move(**stored)); });
            app->start_serving();
        });
}

}  // namespace

std::string startup_failure_text(const std::string& failure) {
    return "Лумора не может открыть свои данные и не запустилась.\n\n" + failure +
           "\n\nНичего не изменено: база данных и ключи остались как были.";
}

int run(const Launcher& launcher, AppServices services, std::ostream& diagnostics) {
    std::shared_ptr<const AppConfiguration> configuration;
    try {
        run_on_thread_with_stack(context_thread_stack_bytes,
                                 [&] { configuration = launcher.generate_context(); });
    } catch (const ThreadStartError&) {
        diagnostics << "unable to create thread with 8MiB stack\n";
        return startup_failure_status;
    } catch (const std::exception& error) {
        diagnostics << "Cannot build the application configuration: " << error.what() << "\n";
        return startup_failure_status;
    }

    std::shared_ptr<App> app;
    try {
        services.configuration = configuration;
        services.shell = launcher.build_shell(configuration);
        app = App::create(std::move(services));
        // The shell keeps these callbacks; a weak handle keeps it from owning
        // the App that owns it.
        std::weak_ptr<App> weak_app = app;
        app->shell().run_event_loop([weak_app] { setup_and_serve(weak_app); },
                                    [weak_app](Invocation invocation) {
                                        if (auto app = weak_app.lock())
                                            app->handle_invocation(std::move(invocation));
                                    });
    } catch (const SetupFailure& failure) {
        diagnostics << failure.what() << "\n";
        // Started from the menu, the line above reaches nobody.
        app->shell().show_startup_failure(startup_failure_text(failure.what()));
        return startup_failure_status;
    } catch (const WindowCreationError& error) {
        diagnostics << "Failed to setup app: " << error.what() << "\n";
        return startup_failure_status;
    } catch (const std::exception& error) {
        diagnostics << "error while running Lumora: " << error.what() << "\n";
        return startup_failure_status;
    }
    return 0;
}

}  // namespace lumora
