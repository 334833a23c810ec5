/*
 * Puts one running program window in a test's hands: a constructor pairs a WebDriver session with
 * the screen the window is on, and the methods then act on the page through that session, by
 * scripts, clicks and typing. Checks on the page poll with the session's wait_until. Commands go
 * out through the page bridge, and their answers are fetched from numbered slots kept in the page.
 * The free functions serve two windows, a screen or another process and keep no state.
 */
#include "program_window.hpp"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace lumora::testing {
namespace {

// Invokes through the page bridge exactly as the page does; the answer is kept
// in the page as {ok, value} or {ok: false, error: the rejection's message}.
constexpr const char* invoke_script = R"(
    const [cmd, args, slot] = arguments;
    window.__answers = window.__answers || {};
    window.webkit.messageHandlers.lumora.postMessage({cmd, args}).then(
        value => { window.__answers[slot] = {ok: true, value}; },
        error => { window.__answers[slot] = {ok: false, error: error instanceof Error ? error.message : String(error)}; });
    return null;
)";

// The screen a desktop session wrote down: its display, its authority file, then its bus.
Screen read_screen(const std::filesystem::path& file) {
    // The file holds one value to a line, in this order. A missing or short file is no error here:
    // the fields not reached stay empty.
    std::ifstream in(file);
    Screen screen;
    std::getline(in, screen.display);
    std::getline(in, screen.authority);
    std::getline(in, screen.bus);
    return screen;
}

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

ProgramWindow::ProgramWindow()
    : ProgramWindow(std::make_unique<WebDriverSession>(LUMORA_PROGRAM,
                                                       std::vector<std::string>{"--automation"}),
                    Screen{variable("DISPLAY"), variable("XAUTHORITY"),
                           variable("DBUS_SESSION_BUS_ADDRESS")}) {}

ProgramWindow::ProgramWindow(const std::string& program, const DriverLaunch& launch)
    : ProgramWindow(std::make_unique<WebDriverSession>(
                        program, std::vector<std::string>{"--automation"}, launch),
                    Screen{variable("DISPLAY"), variable("XAUTHORITY"),
                           variable("DBUS_SESSION_BUS_ADDRESS")}) {}

ProgramWindow::ProgramWindow(std::unique_ptr<WebDriverSession> driver, Screen screen)
    : driver_(std::move(driver)), screen_(std::move(screen)) {}

ProgramWindow ProgramWindow::in_own_session(const std::filesystem::path& scratch,
                                            const std::vector<std::string>& arguments) {
    auto display_file = scratch / "display";
    DriverLaunch launch{
        .wrapper = {LUMORA_DESKTOP_SESSION_SCRIPT},
        .environment = {{"LUMORA_DESKTOP_SESSION", std::nullopt},
                        {"LUMORA_SESSION_DISPLAY_FILE", display_file.string()}},
        .target = std::nullopt,
    };
    std::vector<std::string> program_arguments{"--automation"};
    program_arguments.insert(program_arguments.end(), arguments.begin(), arguments.end());
    auto driver = std::make_unique<WebDriverSession>(LUMORA_PROGRAM, program_arguments, launch);
    // The session wrote its screen down before it started the driver.
    return ProgramWindow(std::move(driver), read_screen(display_file));
}

std::unique_ptr<ProgramWindow> ProgramWindow::attach(const std::string& address) {
    // Building the window is itself the question whether the program answers: a failed try throws.
    // The deadline is looked at only after a failure, so there is at least one try, and one that
    // fails at 59.8 seconds is still followed by another half a second later.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (true) {
        try {
            return std::make_unique<ProgramWindow>(
                "", DriverLaunch{.wrapper = {}, .environment = {}, .target = address});
        } catch (const std::exception& e) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "no program answers at " << address << ": " << e.what();
                return nullptr;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
}

// A complete document is not enough: the page's script fills the root, so an element inside it
// must exist as well.
bool ProgramWindow::booted() {
    return driver_->wait_until(
        "return document.readyState === 'complete' && !!document.querySelector('#root > *')");
}

nlohmann::json ProgramWindow::invoke(const std::string& command, nlohmann::json args) {
    // The counter rises with each call, so the first answer is kept under '1' and the next under
    // '2'. A late answer to a call already given up on lands in its own slot and is not taken for
    // a newer one.
    auto slot = std::to_string(++invocations_);
    driver_->execute(invoke_script, {command, args, slot});
    auto answered = "return !!window.__answers && window.__answers['" + slot + "'] !== undefined";
    if (!driver_->wait_until(answered)) {
        // Silence takes the form of a rejection, so a caller that checks ok needs no separate case
        // for it.
        return {{"ok", false}, {"error", command + " got no answer"}};
    }
    return driver_->execute("return window.__answers['" + slot + "'] ?? null");
}

std::string ProgramWindow::create_identity(const std::string& nickname) {
    driver_->type(driver_->element("input[placeholder='Ваш никнейм']"), nickname);
    driver_->click(driver_->button("Начать →"));
    // Creating the key pair and storing it in the key ring takes a moment.
    auto shown = driver_->text(driver_->element("[data-testid=own-public-key]", 30));
    // The key has to be read before this click, which leaves the card that shows it.
    driver_->click(driver_->button("Готово ✓"));
    return shown;
}

bool ProgramWindow::shows_main_page() {
    return driver_->wait_until("return !!document.querySelector('.main-layout')");
}

// dump() escapes the text as a JavaScript literal, so a quote or line break in it does not end the
// string early. innerText leaves out what the styles hide, so only rendered text counts.
bool ProgramWindow::shows_text(const std::string& text, double seconds) {
    return driver_->wait_until(
        "return document.body.innerText.includes(" + nlohmann::json(text).dump() + ")", seconds);
}

bool ProgramWindow::connected_to_service(double seconds) {
    return driver_->wait_until(
        "return document.querySelector('.sidebar-status-bar .connection')?.textContent === "
        "'Подключён'",
        seconds);
}

void ProgramWindow::replace_field_text(const std::string& css, const std::string& text) {
    driver_->element(css);  // waits for a view whose code is still loading
    // The setter comes from the prototype because a framework may put a value property of its own
    // on the element to track changes, and would then take the event for no change. The event
    // bubbles so that listeners further up the page hear it.
    driver_->execute(R"(
        const [css, text] = arguments;
        const field = document.querySelector(css);
        const setter = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(field), 'value').set;
        setter.call(field, text);
        field.dispatchEvent(new Event('input', {bubbles: true}));
        return null;
    )",
                     {css, text});
}

void ProgramWindow::send_text(const std::string& text) {
    driver_->type(driver_->element("textarea[placeholder='Сообщение']"), text + enter_key);
}

// Both windows need an identity already, since nickname and key are read as texts. For a nickname
// Борис the invitation reads: Lumora | Борис | his public key.
bool add_contact_by_invitation(ProgramWindow& adder, ProgramWindow& added) {
    const auto card = added.invoke("get_identity")["value"];
    const auto adder_nickname =
        adder.invoke("get_identity")["value"]["nickname"].get<std::string>();
    const std::string invitation = "Lumora | " + card["nickname"].get<std::string>() + " | " +
                                   card["public_key"].get<std::string>();

    auto& a = adder.driver();
    a.click(a.button("+ Контакт"));
    a.type(a.element("[role=dialog] textarea"), invitation);
    a.click(a.button("Добавить"));
    if (!adder.shows_text("✅ Контакт добавлен!"))
        return false;

    auto& b = added.driver();
    b.click(b.element(".request-banner", 20));
    if (!added.shows_text(adder_nickname + " хочет добавить вас"))
        return false;
    b.click(b.button("Принять"));
    // The acceptance has reached the adder once its list holds the contact; a
    // program ended before then may never have sent it.
    const std::string row = "[data-contact='" + card["public_key"].get<std::string>() + "']";
    return a.wait_until(
        "return document.querySelector(" + nlohmann::json(row).dump() + ") !== null", 60);
}

bool capture_screen(const Screen& screen, const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    // env sets the authority file for the child alone, so the screen of another session can be
    // captured without touching this process's environment.
    std::vector<std::string> command{"env",          "XAUTHORITY=" + screen.authority,
                                     "import",       "-display",
                                     screen.display, "-window",
                                     "root",         file.string()};
    std::vector<char*> argv;
    for (auto& arg : command) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t capture = -1;
    if (posix_spawnp(&capture, "env", nullptr, nullptr, argv.data(), environ) != 0) {
        return false;
    }
    // Minus one does not read as a normal exit, so a failed wait gives false too, as does a
    // capture tool that env cannot find, for which it exits with 127.
    int status = -1;
    waitpid(capture, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::string> process_environment(const std::filesystem::path& process) {
    // Entries are separated by null bytes, not line breaks, so a value that holds a line break
    // stays whole. A file that cannot be opened yields no entries.
    std::ifstream in(process / "environ", std::ios::binary);
    std::vector<std::string> variables;
    for (std::string variable; std::getline(in, variable, '\0');)
        variables.push_back(variable);
    return variables;
}

std::optional<std::string> inspector_address_in(const std::vector<std::string>& environment) {
    // The equals sign is part of the prefix, so a longer name with the same start does not match.
    // A variable set to nothing gives an empty text, not nullopt.
    constexpr std::string_view name = "WEBKIT_INSPECTOR_SERVER=";
    for (const std::string& variable : environment)
        if (variable.starts_with(name))
            return variable.substr(name.size());
    return std::nullopt;
}

}  // namespace lumora::testing
