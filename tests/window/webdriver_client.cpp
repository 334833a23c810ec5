/*
 * Starts WebKitWebDriver as a child process and turns method calls into JSON requests to its HTTP
 * endpoint on loopback. The constructor picks a port, spawns the driver, polls it until it answers
 * and then opens a session, whose id goes into the path of later commands. Most commands pass
 * through request(), which unwraps the answer's value or throws DriverError; find() and
 * close_program() call http() directly because an error answer must not throw there. Clicks and
 * lookups retry until a deadline, since the page may change between two requests. The session has
 * to be closed before the driver is stopped, which is the order the destructor keeps.
 */
#include "webdriver_client.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

// POSIX leaves the declaration of environ to the program that reads it.
extern char** environ;

namespace lumora::testing {
namespace {

// The port field stays zero from the initialisation, so bind lets the kernel choose a free port
// and getsockname reads the choice back. The socket is closed before returning so that the driver
// can bind the same port.
int free_loopback_port() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

// curl may deliver one body in several pieces, so each is appended. Returning fewer bytes than
// were received would make curl abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// An exchange that got a reply, whatever its status. Failures of the transfer itself show up as an
// empty optional from http() instead.
struct HttpAnswer {
    long status;
    std::string body;
};

// One HTTP exchange with the driver; nothing when it cannot be reached.
std::optional<HttpAnswer> http(const std::string& method, const std::string& url,
                               const std::string& body) {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    std::string answer;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
    // Limits the whole exchange, in seconds: a command that runs longer, such as a slow script,
    // counts as no answer.
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &answer);
    if (method != "GET") {
        // curl keeps this pointer without copying the text, so the body must live until the
        // transfer ends. The option also makes curl send a body when the text is empty, while the
        // custom request above keeps the verb, for example DELETE.
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.c_str());
    }
    auto result = curl_easy_perform(curl.get());
    // curl does not copy the header list, so it can be freed only after the transfer, and before
    // either return.
    curl_slist_free_all(headers);
    if (result != CURLE_OK) {
        return std::nullopt;
    }
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    return HttpAnswer{status, answer};
}

// This process's environment with the launch's changes.
std::vector<std::string> driver_environment(const DriverLaunch& launch) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view text(*entry);
        auto name = text.substr(0, text.find('='));
        // Changed names are left out here and added below only if they have a value. So a replaced
        // variable appears once, and one whose change holds no value disappears from the result.
        bool changed = std::any_of(launch.environment.begin(), launch.environment.end(),
                                   [&](const auto& change) { return change.first == name; });
        if (!changed) {
            variables.emplace_back(text);
        }
    }
    for (const auto& [name, value] : launch.environment) {
        if (value) {
            variables.push_back(name + "=" + *value);
        }
    }
    return variables;
}

// The pointers lead into the strings' own buffers, so the vector must stay alive and unmodified
// until the spawn has used them. The closing null marks the end of the list, as argv and envp
// require.
std::vector<char*> c_strings(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// How the protocol names an element in answers and arguments.
constexpr const char* element_key = "element-6066-11e4-a52e-4f735466cecf";

// An XPath string literal of the text (none of the texts looked for holds both quotes).
std::string xpath_literal(const std::string& text) {
    // XPath 1.0 literals have no escape character, so the quote is picked by content: Save becomes
    // 'Save', while it's becomes "it's".
    return text.find('\'') == std::string::npos ? "'" + text + "'" : "\"" + text + "\"";
}

// One keyboard source's actions for the driver's /actions.
nlohmann::json keyboard_actions(const nlohmann::json& steps) {
    nlohmann::json source = {{"type", "key"}, {"id", "keyboard"}, {"actions", steps}};
    nlohmann::json body;
    // push_back turns the null member into an array, so the single source is sent as a list of
    // one.
    body["actions"].push_back(source);
    return body;
}

// The text's characters, each one UTF-8 sequence.
std::vector<std::string> characters(const std::string& text) {
    std::vector<std::string> split;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // The lead byte gives the length of the sequence: 0x41 is one byte, 0xd0 starts two, 0xe2
        // three and 0xf0 four. This relies on valid UTF-8, where the position is at a lead byte on
        // every pass.
        std::size_t length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
        split.push_back(text.substr(at, length));
        at += length;
    }
    return split;
}

}  // namespace

WebDriverSession::WebDriverSession(const std::string& program, const std::vector<std::string>& args,
                                   const DriverLaunch& launch)
    : browser_options_(launch.target ? nlohmann::json()
                                     : nlohmann::json{{"binary", program}, {"args", args}}) {
    int port = free_loopback_port();
    base_ = "http://127.0.0.1:" + std::to_string(port);
    std::vector<std::string> command = launch.wrapper;
    command.push_back("WebKitWebDriver");
    command.push_back("--port=" + std::to_string(port));
    if (launch.target) {
        command.push_back("--target=" + *launch.target);
    }
    auto environment = driver_environment(launch);
    auto argv = c_strings(command);
    auto envp = c_strings(environment);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group whose id is the child's own pid, which is why stop_driver() can
    // signal the negated pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    int spawned = posix_spawnp(&driver_, argv[0], nullptr, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        driver_ = -1;
        throw std::runtime_error(command.front() + " cannot be started");
    }
    // A driver in a desktop session of its own needs a moment for the session.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // An answer with any status ends the wait; only a failed exchange, such as a refused
    // connection while the driver is still starting, is repeated.
    while (!http("GET", base_ + "/status", "")) {
        if (std::chrono::steady_clock::now() > deadline) {
            stop_driver();
            throw std::runtime_error("WebKitWebDriver does not answer");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    try {
        start_program();
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the driver has to
        // be stopped here.
        stop_driver();
        throw;
    }
}

WebDriverSession::~WebDriverSession() {
    close_program();
    stop_driver();
}

void WebDriverSession::stop_driver() {
    if (driver_ > 0) {
        kill(-driver_, SIGTERM);  // the driver, its desktop session and the program
        // Reaps the direct child so that it does not stay a zombie. Resetting the pid then makes
        // another call do nothing.
        waitpid(driver_, nullptr, 0);
        driver_ = -1;
    }
}

void WebDriverSession::start_program() {
    nlohmann::json wanted = nlohmann::json::object();
    // When attached to a running program the options are null, and the capabilities go out as an
    // empty object that names no binary to start.
    if (!browser_options_.is_null()) {
        wanted["webkitgtk:browserOptions"] = browser_options_;
    }
    auto answer = request("POST", "/session", {{"capabilities", {{"alwaysMatch", wanted}}}});
    session_ = answer.at("sessionId");
    capabilities_ = answer.value("capabilities", nlohmann::json::object());
}

// Errors of the request are ignored, which lets the destructor call this even when the driver is
// gone. Clearing the id makes a second call harmless.
void WebDriverSession::close_program() {
    if (!session_.empty()) {
        http("DELETE", base_ + "/session/" + session_, "");
        session_.clear();
    }
}

nlohmann::json WebDriverSession::request(const std::string& method, const std::string& path,
                                         const nlohmann::json& body) {
    // Commands are addressed below the current session, so "/url" becomes "/session/<id>/url".
    // Opening a session is the exception and keeps its bare path.
    auto url =
        base_ + (session_.empty() || path == "/session" ? path : "/session/" + session_ + path);
    // The protocol expects a JSON object in every POST, even for commands without parameters such
    // as a click. For GET, http() drops the body.
    auto answer = http(method, url, body.is_null() ? "{}" : body.dump());
    if (!answer) {
        throw std::runtime_error("no answer from WebKitWebDriver to " + path);
    }
    auto parsed = nlohmann::json::parse(answer->body);
    const auto& value = parsed.at("value");
    if (answer->status != 200) {
        // The driver leaves some messages empty; its error code always tells the kind.
        auto code = value.value("error", std::string("error"));
        throw DriverError(code, path + ": " + code + ": " + value.value("message", std::string()));
    }
    return value;
}

nlohmann::json WebDriverSession::execute(const std::string& script, nlohmann::json args) {
    // The driver runs the script as a function body, so a value comes back only through an
    // explicit return.
    return request("POST", "/execute/sync", {{"script", script}, {"args", args}});
}

bool WebDriverSession::wait_until(const std::string& script, double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        // Only a JSON true ends the wait; a truthy value such as 1 or a non-empty string does not.
        // A script error is not retried but thrown.
        if (execute(script) == true) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::vector<std::string> WebDriverSession::window_handles() {
    return request("GET", "/window/handles").get<std::vector<std::string>>();
}

void WebDriverSession::switch_to_window(const std::string& handle) {
    request("POST", "/window", {{"handle", handle}});
}

void WebDriverSession::switch_to_frame(int index) {
    request("POST", "/frame", {{"id", index}});
}

void WebDriverSession::switch_to_top_frame() {
    // A null id selects the top-level page, whatever the depth of the current frame.
    request("POST", "/frame", {{"id", nullptr}});
}

std::string WebDriverSession::current_url() {
    return request("GET", "/url");
}

std::string WebDriverSession::title() {
    return request("GET", "/title");
}

nlohmann::json WebDriverSession::set_window_size(int width, int height) {
    return request("POST", "/window/rect", {{"width", width}, {"height", height}});
}

Element WebDriverSession::find(const std::string& strategy, const std::string& selector,
                               double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    nlohmann::json body{{"using", strategy}, {"value", selector}};
    while (true) {
        // Bypasses request() because an error answer here usually means the element is not there
        // yet. The deadline is checked after the attempt, so even zero seconds gives one try.
        auto answer = http("POST", base_ + "/session/" + session_ + "/element", body.dump());
        if (!answer) {
            throw std::runtime_error("no answer from WebKitWebDriver to /element");
        }
        if (answer->status == 200) {
            auto value = nlohmann::json::parse(answer->body).at("value");
            return Element{value.at(element_key).get<std::string>(), strategy, selector};
        }
        if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("no element " + selector);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

Element WebDriverSession::element(const std::string& css, double seconds) {
    return find("css selector", css, seconds);
}

Element WebDriverSession::button(const std::string& name, double seconds) {
    auto literal = xpath_literal(name);
    // The dot takes the text of the whole button, nested elements included, and normalize-space
    // also collapses inner runs of whitespace to one space.
    return find("xpath", "//button[normalize-space(.)=" + literal + " or @title=" + literal + "]",
                seconds);
}

void WebDriverSession::click(const Element& element, double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // A copy, because a replaced element gets a new id while the caller's element stays as it was.
    auto target = element;
    while (true) {
        try {
            request("POST", "/element/" + target.id + "/click");
            return;
        } catch (const DriverError& error) {
            bool replaced = error.code() == "stale element reference";
            bool covered = error.code() == "element click intercepted" ||
                           error.code() == "element not interactable";
            // Errors of any other kind are rethrown at once, and these two kinds once the time is
            // up.
            if ((!replaced && !covered) || std::chrono::steady_clock::now() > deadline) {
                throw;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (replaced) {
                auto left =
                    std::chrono::duration<double>(deadline - std::chrono::steady_clock::now());
                // The new search gets only the time that is left: with 10 seconds allowed and 4
                // spent, it may wait 6. The lower bound of zero still permits one attempt.
                target = find(element.strategy, element.selector, std::max(0.0, left.count()));
            }
        }
    }
}

std::string WebDriverSession::text(const Element& element) {
    // The driver's own text endpoint answers empty text for a page it has not painted.
    return execute("return arguments[0].textContent", {{{element_key, element.id}}});
}

void WebDriverSession::type(const Element& element, const std::string& text) {
    request("POST", "/element/" + element.id + "/value", {{"text", text}});
}

void WebDriverSession::press(const std::vector<std::string>& chord) {
    auto steps = nlohmann::json::array();
    for (const auto& key : chord) {
        steps.push_back({{"type", "keyDown"}, {"value", key}});
    }
    for (auto key = chord.rbegin(); key != chord.rend(); ++key) {
        steps.push_back({{"type", "keyUp"}, {"value", *key}});
    }
    // All steps travel in one request, so the earlier keys are still down when the later ones are
    // pressed.
    request("POST", "/actions", keyboard_actions(steps));
}

// Each key is released before the next goes down, so "ab" becomes a down, a up, b down, b up.
// Splitting by character matters because a key value must be one whole character, not a single
// byte of it.
void WebDriverSession::type_keys(const std::string& text) {
    auto steps = nlohmann::json::array();
    for (const auto& character : characters(text)) {
        steps.push_back({{"type", "keyDown"}, {"value", character}});
        steps.push_back({{"type", "keyUp"}, {"value", character}});
    }
    request("POST", "/actions", keyboard_actions(steps));
}

}  // namespace lumora::testing
