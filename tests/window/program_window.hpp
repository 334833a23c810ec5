#pragma once

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "webdriver_client.hpp"

namespace lumora::testing {

// A text as a JavaScript string literal, for the scripts the tests run in a page.
inline std::string quoted(const std::string& text) {
    return nlohmann::json(text).dump();
}

// An X display and the authority file that lets clients onto it, with the
// session bus of the desktop session it belongs to.
struct Screen {
    std::string display;
    std::string authority;
    std::string bus;
};

// The program's main window as its user and its page see it: driven through
// WebKitWebDriver, asked through the page bridge exactly as the page asks.
class ProgramWindow {
  public:
    // The program in this process's desktop session.
    ProgramWindow();
    // Another program (a bundle of it) in this process's desktop session, its
    // driver started as the launch says.
    ProgramWindow(const std::string& program, const DriverLaunch& launch);
    // The program in a desktop session of its own (display, session bus, key
    // ring, HOME and so data folder), gone with the object; started with
    // --automation and the further arguments.
    static ProgramWindow in_own_session(const std::filesystem::path& scratch,
                                        const std::vector<std::string>& arguments = {});
    // A new driver session with the program already running with --automation at
    // the inspector address, once it answers (within a minute); null, with a
    // test failure, when none does.
    static std::unique_ptr<ProgramWindow> attach(const std::string& address);

    WebDriverSession& driver() { return *driver_; }

    // Whether the page booted into its root within a few seconds.
    bool booted();
    // The command's answer as {ok, value} or {ok: false, error: the rejection's text}.
    nlohmann::json invoke(const std::string& command,
                          nlohmann::json args = nlohmann::json::object());
    // Onboards a new user by the onboarding card's first path, answering the
    // public key the card showed, and leaves the card for the main page.
    std::string create_identity(const std::string& nickname);
    bool shows_main_page();
    // Whether the page shows the text somewhere within `seconds`.
    bool shows_text(const std::string& text, double seconds = 10);
    // Whether the sidebar tells of a connection to the service within `seconds`.
    bool connected_to_service(double seconds = 20);
    // Replaces a field's text as typing would leave it: through the element's own
    // value setter and an input event, which the page's controlled fields follow
    // (typing Cyrillic key by key through the driver can lose characters).
    void replace_field_text(const std::string& css, const std::string& text);
    // Types the text into the open chat's composer and sends it with Enter.
    void send_text(const std::string& text);
    const Screen& screen() const { return screen_; }

  private:
    ProgramWindow(std::unique_ptr<WebDriverSession> driver, Screen screen);

    std::unique_ptr<WebDriverSession> driver_;
    Screen screen_;
    int invocations_ = 0;
};

// `adder` adds `added` by the invitation text of the latter's contact card, and
// `added` accepts through the request banner; done when the adder lists the
// contact. False, with nothing further done, when the confirmation of a step
// does not show.
bool add_contact_by_invitation(ProgramWindow& adder, ProgramWindow& added);

// The screen captured as the desktop shows it (WebKit's own snapshot of an
// accelerated page is blank under a virtual display) into a PNG file, its folder
// created when missing; true when the file was written.
bool capture_screen(const Screen& screen, const std::filesystem::path& file);

// The environment of a process (a folder of /proc) as its NAME=value texts; empty
// when the process is gone.
std::vector<std::string> process_environment(const std::filesystem::path& process);
// The inspector address WebKitWebDriver gave the program whose environment this
// is (a program keeps it when it starts itself again), which a new session can
// attach to.
std::optional<std::string> inspector_address_in(const std::vector<std::string>& environment);

}  // namespace lumora::testing
