#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/app.hpp"
#include "app/memory_key_ring.hpp"
#include "support/answer_probe.hpp"
#include "support/recording_shell.hpp"
#include "support/temp_dir.hpp"
#include "support/virtual_sleeper.hpp"

namespace lumora::testing {

// The configuration's one value the core reads.
class FixedConfiguration final : public AppConfiguration {
  public:
    std::string identifier() const override { return "app.lumora.messenger"; }
};

// An App on test doubles: a recording shell, an in-memory key ring, a virtual
// sleeper and an environment whose HOME is a fresh temporary folder.
class TestApp {
  public:
    explicit TestApp(CommandHandlers commands = {}, SubsystemHooks hooks = {},
                     std::map<std::string, std::string> environment = {});
    TestApp(const TestApp&) = delete;
    TestApp& operator=(const TestApp&) = delete;
    ~TestApp();

    // Registers an AppState on a new database in the temporary folder and starts
    // serving commands.
    AppState& register_state(std::optional<Identity> identity = std::nullopt,
                             std::optional<Profile> profile = std::nullopt);

    // Invokes the command as the page does and waits for its first answer.
    Answer call(std::string command, nlohmann::json args = nlohmann::json::object());

    TempDir dir;
    std::shared_ptr<RecordingShell> shell = std::make_shared<RecordingShell>();
    std::shared_ptr<MemoryKeyRing> key_ring = std::make_shared<MemoryKeyRing>();
    std::shared_ptr<VirtualSleeper> sleeper = std::make_shared<VirtualSleeper>();
    AnswerProbe probe;
    std::shared_ptr<App> app;
};

}  // namespace lumora::testing
