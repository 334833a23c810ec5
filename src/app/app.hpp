#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

#include "app/app_configuration.hpp"
#include "app/app_state.hpp"
#include "app/command_handlers.hpp"
#include "app/environment.hpp"
#include "app/frame_handlers.hpp"
#include "app/invocation.hpp"
#include "app/key_ring.hpp"
#include "app/shell.hpp"
#include "app/subsystem_hooks.hpp"
#include "common/runtime.hpp"
#include "common/sleeper.hpp"

namespace lumora {

// Everything an App is built from; production values come from run, tests give
// their own (a recording shell, an in-memory key ring, a virtual sleeper).
struct AppServices {
    std::shared_ptr<Shell> shell;
    std::shared_ptr<const AppConfiguration> configuration;
    std::shared_ptr<KeyRing> key_ring;
    std::shared_ptr<Sleeper> sleeper;
    std::shared_ptr<const Environment> environment;
    CommandHandlers commands;
    FrameHandlers frames;
    SubsystemHooks hooks;
    std::size_t runtime_threads = Runtime::default_thread_count();
};

// The application handle, shared by every handler, task and thread. It owns the
// runtime, the configuration, the shell and, once setup_app has registered it,
// the AppState.
class App : public std::enable_shared_from_this<App> {
  public:
    static std::shared_ptr<App> create(AppServices services);
    App(const App&) = delete;
    App& operator=(const App&) = delete;
    ~App();

    Shell& shell() { return *services_.shell; }
    const AppConfiguration& configuration() const { return *services_.configuration; }
    KeyRing& key_ring() { return *services_.key_ring; }
    Sleeper& sleeper() { return *services_.sleeper; }
    const Environment& environment() const { return *services_.environment; }
    const CommandHandlers& commands() const { return services_.commands; }
    const FrameHandlers& frames() const { return services_.frames; }
    const SubsystemHooks& hooks() const { return services_.hooks; }
    Runtime& runtime() { return runtime_; }

    // Registers the state; done once, by setup_app.
    void manage_app_state(std::unique_ptr<AppState> state);
    // The registered state. Asking before registration is a mistake in the
    // program and ends the process.
    AppState& app_state();
    bool has_app_state() const { return state_.load() != nullptr; }

    // Runs the work on a thread the app owns: asked to stop and joined when the
    // app goes, before its state does, so the work may use the state freely and
    // must return soon once `stop` is requested. Work that takes a handle of the
    // App for a while may be the one to let it go: its thread is then asked to
    // stop and not joined, and must touch the App no more once the stop is
    // requested. Called on the main thread.
    void run_in_background(std::function<void(std::stop_token)> work);

    // Every invocation from the page comes in here, on the main thread. Until
    // start_serving has been called they are held back, in order.
    void handle_invocation(Invocation invocation);
    // Called once setup_app has returned: serves the held invocations and every
    // later one.
    void start_serving();

  private:
    explicit App(AppServices services);
    void serve(Invocation invocation);

    AppServices services_;
    std::unique_ptr<AppState> owned_state_;
    std::atomic<AppState*> state_{nullptr};
    bool serving_ = false;
    std::vector<Invocation> held_;
    // After the state: they join before it goes.
    std::vector<std::jthread> background_;
    // Last: its threads stop before anything they may touch goes away.
    Runtime runtime_;
};

}  // namespace lumora
