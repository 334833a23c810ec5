/*
 * Runs a Python listener script as a child process in a screen's desktop session and reads back
 * the JSON lines it prints into a file. AccessibilityListener keeps one child running for its own
 * life, and its queries read the whole file anew each time, so the file is all that the two sides
 * share. Wait for ready() before causing the events to be checked, since events() leaves out what
 * came before the ready line. accessible_names() instead runs the script once to its end and reads
 * a single array.
 */
#include "accessibility_bus.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace lumora::testing {
namespace {

// This process's environment with the screen's display, authority and bus in
// place of its own.
std::vector<std::string> environment_for(const Screen& screen) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        // Whole names are compared: "DISPLAY=:0" gives DISPLAY and is dropped, while a name that
        // merely begins with it is kept.
        const auto name = variable.substr(0, variable.find('='));
        if (name != "DISPLAY" && name != "XAUTHORITY" && name != "DBUS_SESSION_BUS_ADDRESS" &&
            name != "AT_SPI_BUS_ADDRESS")
            variables.push_back(variable);
    }
    // AT_SPI_BUS_ADDRESS gets no new value, so the child does not inherit the address of this
    // process's own accessibility bus.
    variables.push_back("DISPLAY=" + screen.display);
    variables.push_back("XAUTHORITY=" + screen.authority);
    variables.push_back("DBUS_SESSION_BUS_ADDRESS=" + screen.bus);
    return variables;
}

// The pointers lead into the strings' own buffers, so texts must stay alive and unchanged until
// the spawn. The closing null marks the end of the array, as argv and envp require.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Starts the listener script with the arguments, its output into the file.
pid_t spawn_listener(const Screen& screen, std::vector<std::string> arguments,
                     const std::filesystem::path& output) {
    arguments.insert(arguments.begin(), {"/usr/bin/python3", LUMORA_ATSPI_LISTENER});
    auto variables = environment_for(screen);
    // Taken only after the insertion above, which may move the strings.
    auto argv = pointers_to(arguments);
    auto envp = pointers_to(variables);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Truncation clears the lines of an earlier listener that used the same scratch folder, so an
    // old ready line is not taken for the new one's.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    // posix_spawn returns the error number itself and does not search PATH, hence the full path in
    // argv[0].
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error(std::string("the AT-SPI listener did not start: ") +
                                 std::strerror(spawned));
    return pid;
}

std::vector<nlohmann::json> json_lines(const std::filesystem::path& file) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // The last line may still be half written.
        auto parsed = nlohmann::json::parse(line, nullptr, false);
        // A line cut short is skipped for now; a later call reads the file again and finds it
        // whole.
        if (!parsed.is_discarded())
            lines.push_back(std::move(parsed));
    }
    return lines;
}

// Calls found until it gives something other than null or the time is up, and at least once even
// for zero seconds. With 0.25 s it tries at about 0, 0.1, 0.2 and 0.3 s, then returns the last
// answer, null or not.
template <typename Found>
auto poll_for(double seconds, Found found) -> decltype(found()) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
        auto answer = found();
        if (!answer.is_null() || std::chrono::steady_clock::now() > deadline)
            return answer;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace

AccessibilityListener::AccessibilityListener(const Screen& screen,
                                             const std::filesystem::path& scratch)
    : output_(scratch / "atspi-events.jsonl"),
      listener_(spawn_listener(screen, {"events"}, output_)) {}

AccessibilityListener::~AccessibilityListener() {
    // The wait after the signal reaps the child, so no zombie is left and nothing writes to the
    // file once the destructor returns.
    kill(listener_, SIGTERM);
    int status = 0;
    waitpid(listener_, &status, 0);
}

bool AccessibilityListener::ready(double seconds) {
    return !poll_for(seconds, [this] {
                for (const auto& line : json_lines(output_)) {
                    if (line.value("ready", false))
                        return nlohmann::json(true);
                }
                return nlohmann::json();
            }).is_null();
}

std::vector<nlohmann::json> AccessibilityListener::events() const {
    // What came while the listener read the tree is no change of the page.
    std::vector<nlohmann::json> recorded;
    bool listening = false;
    for (auto& line : json_lines(output_)) {
        // Tested before the flag is updated, so the ready line itself is not recorded: an event,
        // the ready line and a second event give just the second.
        if (listening && line.contains("type"))
            recorded.push_back(std::move(line));
        listening = listening || line.value("ready", false);
    }
    return recorded;
}

nlohmann::json AccessibilityListener::event_saying(const std::string& text, double seconds) const {
    return poll_for(seconds, [&] {
        for (const auto& event : events()) {
            // Matches part of the text, in the order of the file; an event without a text counts
            // as an empty one.
            if (event.value("text", "").find(text) != std::string::npos)
                return event;
        }
        return nlohmann::json();
    });
}

std::vector<std::string> accessible_names(const Screen& screen, const std::string& role) {
    // A writable array, because mkdtemp replaces the X's in place.
    char folder_template[] = "/tmp/lumora-atspi-XXXXXX";
    if (mkdtemp(folder_template) == nullptr)
        throw std::runtime_error("no folder for the AT-SPI walk");
    const std::filesystem::path folder = folder_template;
    const auto output = folder / "names.json";
    const pid_t walker = spawn_listener(screen, {"names", role}, output);
    int status = 0;
    waitpid(walker, &status, 0);
    auto names = json_lines(output);
    // Removed before the result is judged, so a failed walk leaves no folder behind; the lines are
    // already in memory.
    std::filesystem::remove_all(folder);
    // An empty array passes and gives an empty list: no object has the role. A missing line or a
    // child that was killed or exited with an error is a failure.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || names.empty() || !names[0].is_array())
        throw std::runtime_error("the AT-SPI walk failed");
    return names[0].get<std::vector<std::string>>();
}

}  // namespace lumora::testing
