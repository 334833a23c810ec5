#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/memory_key_ring.hpp"
#include "program/registrations.hpp"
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

struct TestAppOptions {
    CommandHandlers commands{};
    // The service's frames reach every subsystem, as in the program.
    FrameHandlers frames = all_frame_handlers();
    SubsystemHooks hooks{};
    // Environment variables besides HOME, which is always the home folder.
    std::map<std::string, std::string> environment{};
    // The windows the shell creates when its loop starts.
    std::vector<std::string> windows{"main"};
    // A home folder and key ring shared with an earlier start; fresh ones when empty.
    std::optional<std::filesystem::path> home{};
    std::shared_ptr<MemoryKeyRing> key_ring{};
};

// An App on test doubles: a recording shell, an in-memory key ring, a virtual
// sleeper and an environment whose HOME is a temporary folder.
class TestApp {
  private:
    std::optional<TempDir> own_home_;

  public:
    explicit TestApp(TestAppOptions options = {});
    TestApp(const TestApp&) = delete;
    TestApp& operator=(const TestApp&) = delete;
    ~TestApp();

    // A path under the home folder.
    std::string file(const std::string& relative) const { return (home / relative).string(); }

    // Registers an AppState on a new database in the home folder and starts
    // serving commands.
    AppState& register_state(std::optional<Identity> identity = std::nullopt,
                             std::optional<Profile> profile = std::nullopt);

    // Invokes the command as the page does and waits for its first answer.
    Answer call(std::string command, nlohmann::json args = nlohmann::json::object());

    std::filesystem::path home;
    std::shared_ptr<RecordingShell> shell;
    std::shared_ptr<MemoryKeyRing> key_ring;
    std::shared_ptr<VirtualSleeper> sleeper = std::make_shared<VirtualSleeper>();
    AnswerProbe probe;
    std::shared_ptr<App> app;
};

}  // namespace lumora::testing
