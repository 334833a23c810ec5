/*
 * Builds an App over test doubles, sends it commands through the probe and takes it down in the
 * order its waiting coroutines need. The constructor fills the services and creates the App,
 * register_state() hands it a state on an encrypted database before serving starts, and call()
 * blocks until its command is answered.
 */
#include "support/test_app.hpp"

#include <stdexcept>

namespace lumora::testing {

// own_home_ is declared before home, so the temporary folder exists when home takes its path. A
// home passed in the options makes no folder here.
TestApp::TestApp(TestAppOptions options)
    : own_home_(options.home ? std::nullopt : std::make_optional<TempDir>()),
      home(options.home ? *options.home : own_home_->path()),
      shell(std::make_shared<RecordingShell>(options.windows)),
      key_ring(options.key_ring ? options.key_ring : std::make_shared<MemoryKeyRing>()) {
    // Replaces any HOME the caller set, and must come before the map is moved away.
    options.environment["HOME"] = home.string();
    AppServices services{shell,
                         std::make_shared<FixedConfiguration>(),
                         key_ring,
                         sleeper,
                         std::make_shared<FixedEnvironment>(std::move(options.environment)),
                         std::move(options.commands),
                         std::move(options.frames),
                         std::move(options.hooks),
                         2};
    app = App::create(std::move(services));
}

TestApp::~TestApp() {
    // Before the runtime stops: a dropped coroutine unwinds through its executor.
    sleeper->drop_held_waits();
    app->runtime().stop();
}

AppState& TestApp::register_state(std::optional<Identity> identity,
                                  std::optional<Profile> profile) {
    // A fixed key, so a second TestApp on the same home opens test.db with the key it was created
    // with.
    DatabaseKey key{};
    key.fill(0x42);
    app->manage_app_state(std::make_unique<AppState>(std::move(identity), std::move(profile),
                                                     Storage::open(file("test.db"), key)));
    app->start_serving();
    return app->app_state();
}

Answer TestApp::call(std::string command, nlohmann::json args) {
    // Read before the invocation: after three earlier calls the new one is waited for at index 3.
    const std::size_t index = probe.invocation_count();
    app->handle_invocation(probe.invocation(std::move(command), std::move(args)));
    auto answer = probe.wait(index);
    if (!answer)
        throw std::runtime_error("the command was never answered");
    return *answer;
}

}  // namespace lumora::testing
