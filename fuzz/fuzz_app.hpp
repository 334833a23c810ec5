#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/app.hpp"
#include "support/temp_dir.hpp"
#include "support/virtual_sleeper.hpp"

namespace lumora::fuzzing {

// A Shell that turns every event into the page script's JSON as the desktop shell
// does, then forgets it, so a long run keeps nothing. Windows open at once.
class EventDumpingShell final : public Shell {
  public:
    void emit(const std::string& event, const nlohmann::json& payload) override;
    void eval_script(const std::string&, const std::string&) override {}
    void create_tray(const std::vector<TrayMenuItem>&, std::function<void(const std::string&)>,
                     std::function<void()>) override {}
    void set_tray_icon(TrayIcon) override {}
    void set_tray_tooltip(const std::string&) override {}
    std::vector<std::string> window_labels() override { return {"main"}; }
    void show_window(const std::string&) override {}
    void hide_window(const std::string&) override {}
    void focus_window(const std::string&) override {}
    std::optional<bool> window_visible(const std::string&) override { return true; }
    void hide_on_close(const std::string&) override {}
    void open_window(const WindowSpec&,
                     std::function<void(std::optional<std::string> error)> done) override;
    void exit(int) override {}
    void run_event_loop(std::function<void()>, std::function<void(Invocation)>) override {}
    void run_off_main_loop(std::function<void()> work, std::function<void()> done) override {
        work();
        done();
    }
};

// The program's core as the fuzz targets drive it: every subsystem's commands and
// frames, the user's identity (RFC 8032's first seed) on a fresh database with Bob
// (the second seed) as a contact, virtual time, and a service client whose every
// call is refused at once on loopback. One per process: a database per input would
// cost more than the input.
class FuzzApp {
  public:
    FuzzApp();
    FuzzApp(const FuzzApp&) = delete;
    FuzzApp& operator=(const FuzzApp&) = delete;
    ~FuzzApp();

    const std::shared_ptr<App>& app() const { return app_; }

    // Invokes the command as the page does and waits for its answer, which the
    // dispatcher gives on every path.
    void call(std::string command, InvocationPayload args);

  private:
    testing::TempDir home_;
    std::shared_ptr<testing::VirtualSleeper> sleeper_;
    std::shared_ptr<App> app_;
};

// The process's FuzzApp, made on first use.
FuzzApp& fuzz_app();

}  // namespace lumora::fuzzing
