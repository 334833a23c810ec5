#pragma once

#include <sys/types.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace lumora::testing {

inline constexpr const char* enter_key = "\xee\x80\x87";  // WebDriver's Enter key, U+E007

// WebDriver's names of the keys that are no characters (its private-use code points).
namespace keys {
inline constexpr const char* tab = "\xee\x80\x84";          // U+E004
inline constexpr const char* enter = enter_key;             // U+E007
inline constexpr const char* shift = "\xee\x80\x88";        // U+E008
inline constexpr const char* control = "\xee\x80\x89";      // U+E009
inline constexpr const char* escape = "\xee\x80\x8c";       // U+E00C
inline constexpr const char* space = "\xee\x80\x8d";        // U+E00D
inline constexpr const char* end = "\xee\x80\x90";          // U+E010
inline constexpr const char* home = "\xee\x80\x91";         // U+E011
inline constexpr const char* arrow_left = "\xee\x80\x92";   // U+E012
inline constexpr const char* arrow_up = "\xee\x80\x93";     // U+E013
inline constexpr const char* arrow_right = "\xee\x80\x94";  // U+E014
inline constexpr const char* arrow_down = "\xee\x80\x95";   // U+E015
inline constexpr const char* f10 = "\xee\x80\xba";          // U+E03A
}  // namespace keys

// How the driver is started: by default in this process's desktop session.
struct DriverLaunch {
    // A command that runs the driver inside a desktop session of its own; the
    // driver's command line follows it.
    std::vector<std::string> wrapper;
    // Variables set for the driver (and so the program), or removed when empty.
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;
    // The inspector address ("127.0.0.1:port") of a program already running with
    // --automation: the driver attaches to it instead of starting one.
    std::optional<std::string> target;
};

// A located element of the current page, as the driver names it, with the
// query that found it, so that it can be found again once the page replaced it.
struct Element {
    std::string id;
    std::string strategy;
    std::string selector;
};

// An error answer of the driver, with its W3C error code ("stale element
// reference", "element click intercepted", ...).
class DriverError : public std::runtime_error {
  public:
    DriverError(const std::string& code, const std::string& what)
        : std::runtime_error(what), code_(code) {}
    const std::string& code() const { return code_; }

  private:
    std::string code_;
};

// Drives one program through WebKitWebDriver over its HTTP protocol. The driver
// runs for the life of the object, on a free loopback port, in a process group of
// its own that ends with it; the session starts the program with the given
// arguments.
class WebDriverSession {
  public:
    WebDriverSession(const std::string& program, const std::vector<std::string>& args,
                     const DriverLaunch& launch = {});
    WebDriverSession(const WebDriverSession&) = delete;
    WebDriverSession& operator=(const WebDriverSession&) = delete;
    ~WebDriverSession();

    // The script's return value; the driver's error message fails the test.
    nlohmann::json execute(const std::string& script,
                           nlohmann::json args = nlohmann::json::array());
    // Repeats the script every 50 ms until it returns true, at most `seconds`.
    bool wait_until(const std::string& script, double seconds = 10);
    std::vector<std::string> window_handles();
    void switch_to_window(const std::string& handle);
    // Scripts then run in the current page's child frame of that index, or again
    // in the top frame.
    void switch_to_frame(int index);
    void switch_to_top_frame();
    std::string current_url();
    std::string title();
    // Resizes the window as a user would; answers the size the window then has.
    nlohmann::json set_window_size(int width, int height);

    // The first element matching the CSS selector, waiting for it at most
    // `seconds`; a missing element fails with the selector in the message.
    Element element(const std::string& css, double seconds = 10);
    // The same for the first button whose whole text (spaces trimmed) or title is `name`.
    Element button(const std::string& name, double seconds = 10);
    // Clicks as a user does, with the pointer at the element's centre. A page
    // that re-renders the element, or covers it for a moment (a toast), is
    // waited for at most `seconds`, finding the element again as a user would.
    void click(const Element& element, double seconds = 10);
    // The element's text.
    std::string text(const Element& element);
    // Types into a field as a user does, key by key.
    void type(const Element& element, const std::string& text);
    // Presses the keys together, as the keyboard does, into whatever holds the
    // focus: each goes down in order and all come up in reverse ({shift, tab} is
    // Shift+Tab). Nothing is focused or clicked first.
    void press(const std::vector<std::string>& chord);
    // Types the text key by key into whatever holds the focus.
    void type_keys(const std::string& text);
    // What the session's program said of itself (browserName, browserVersion, ...).
    const nlohmann::json& capabilities() const { return capabilities_; }
    // Ends the session: the program is closed and the driver waits for another one.
    void close_program();
    // Starts the program again, in the same desktop session.
    void start_program();

  private:
    nlohmann::json request(const std::string& method, const std::string& path,
                           const nlohmann::json& body = nullptr);
    Element find(const std::string& strategy, const std::string& selector, double seconds);
    void stop_driver();

    nlohmann::json browser_options_;  // null when attached to a running program
    nlohmann::json capabilities_;
    pid_t driver_ = -1;
    std::string base_;
    std::string session_;
};

}  // namespace lumora::testing
