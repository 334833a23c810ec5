/*
 * Reads process figures from /proc as plain text. One pass over the directory yields a
 * parent-to-children map, a walk down from the root picks processes by command name, and the
 * memory and thread readers work on the pids that come out. Processes may end between these steps:
 * a file that can no longer be opened reads as empty text, which the parsers turn into zeros or
 * skip.
 */
#include "process_tree.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace lumora::bench {
namespace {

std::string read_text(const std::filesystem::path& file) {
    // Read to the end of the stream, because /proc files report a size of zero.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool is_number(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), ::isdigit);
}

std::map<pid_t, std::vector<pid_t>> children_by_parent() {
    std::map<pid_t, std::vector<pid_t>> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (!is_number(name))
            continue;
        // The parent is the second field after the command's closing parenthesis.
        const std::string stat = read_text(entry.path() / "stat");
        // The last parenthesis, since a command name may itself contain some: "12 (a) b) S 7 ..."
        // leaves " S 7 ...", where the state S is skipped and 7 is the parent. The skipped field
        // does not count towards sscanf's result, hence 1.
        const auto close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        int parent = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %*c %d", &parent) == 1)
            children[parent].push_back(std::stoi(name));
    }
    return children;
}

std::string trimmed_line(std::string text) {
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

std::uint64_t status_field(const std::string& status, const std::string& key) {
    // From the start of a line: "voluntary_ctxt_switches" ends "nonvoluntary_ctxt_switches".
    const std::string field = "\n" + key + ":";
    const auto at = status.find(field);
    // stoull skips the tab after the colon and stops at the line's end, so
    // "\nvoluntary_ctxt_switches:\t42\n" gives 42.
    return at == std::string::npos ? 0 : std::stoull(status.substr(at + field.size()));
}

}  // namespace

std::string command_name(pid_t pid) {
    return trimmed_line(read_text("/proc/" + std::to_string(pid) + "/comm"));
}

std::vector<pid_t> measured_processes(pid_t root, const std::vector<std::string>& names) {
    const auto children = children_by_parent();
    std::vector<pid_t> found;
    std::vector<pid_t> stack{root};
    while (!stack.empty()) {
        const pid_t pid = stack.back();
        stack.pop_back();
        if (std::find(names.begin(), names.end(), command_name(pid)) != names.end())
            found.push_back(pid);
        // Children are followed whether or not their parent matched, so a wanted process below a
        // differently named helper is still found.
        if (const auto below = children.find(pid); below != children.end())
            stack.insert(stack.end(), below->second.begin(), below->second.end());
    }
    return found;
}

ProcessMemory process_memory(pid_t pid) {
    std::istringstream rollup(read_text("/proc/" + std::to_string(pid) + "/smaps_rollup"));
    ProcessMemory memory;
    std::string key;
    long kib = 0;
    // Keys are compared whole, so "Pss_Anon:" is not taken for "Pss:". The values are in kB: "Pss:
    // 2048 kB" becomes 2.0, and the rest of each line, the unit included, is dropped below.
    while (rollup >> key) {
        if (key == "Pss:" && rollup >> kib)
            memory.pss = static_cast<double>(kib) / 1024;
        else if (key == "Rss:" && rollup >> kib)
            memory.resident = static_cast<double>(kib) / 1024;
        else if (key == "Anonymous:" && rollup >> kib)
            memory.anonymous = static_cast<double>(kib) / 1024;
        rollup.ignore(4096, '\n');
    }
    return memory;
}

ProcessMemory tree_memory(pid_t root) {
    ProcessMemory total;
    for (const pid_t pid : measured_processes(root)) {
        const auto memory = process_memory(pid);
        total.pss += memory.pss;
        // A page shared by two of the processes is counted twice here, while PSS splits it between
        // them.
        total.resident += memory.resident;
        total.anonymous += memory.anonymous;
    }
    return total;
}

double web_process_anonymous(pid_t program) {
    double total = 0;
    for (const pid_t pid : measured_processes(program, {"WebKitWebProces"}))
        total += process_memory(pid).anonymous;
    return total;
}

std::vector<ThreadActivity> thread_activity(const std::vector<pid_t>& processes) {
    std::vector<ThreadActivity> threads;
    for (const pid_t pid : processes) {
        const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
        std::error_code gone;
        // With the error code, a process that has already ended gives an empty range instead of an
        // exception on opening. A thread that ends during the loop can still leave a row with an
        // empty name and zeros.
        for (const auto& task : std::filesystem::directory_iterator(tasks, gone)) {
            ThreadActivity thread;
            thread.process = pid;
            thread.process_name = command_name(pid);
            thread.thread_name = trimmed_line(read_text(task.path() / "comm"));
            // The first field of schedstat is the time on a processor in ns.
            std::istringstream(read_text(task.path() / "schedstat")) >> thread.activity.cpu_ns;
            const std::string status = read_text(task.path() / "status");
            thread.activity.voluntary_switches = status_field(status, "voluntary_ctxt_switches");
            thread.activity.involuntary_switches =
                status_field(status, "nonvoluntary_ctxt_switches");
            threads.push_back(std::move(thread));
        }
    }
    return threads;
}

pid_t program_on_display(const std::string& display, const std::string& name) {
    const std::string wanted = "DISPLAY=" + display;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename();
        // The kernel's name is cut to 15 characters, so a longer `name` would never match.
        if (!is_number(pid) || command_name(std::stoi(pid)) != name)
            continue;
        const std::string variables = read_text(entry.path() / "environ");
        std::size_t start = 0;
        while (start < variables.size()) {
            const std::size_t end = variables.find('\0', start);
            // Entries end in a NUL and are compared whole, so "DISPLAY=:1" does not match
            // "DISPLAY=:10". In "A=1\0DISPLAY=:7\0" the first entry spans 0 to 3 and the second
            // starts at 4. Without a closing NUL, `end` is npos and compare clamps the length to
            // what is left.
            if (variables.compare(start, end - start, wanted) == 0)
                return std::stoi(pid);
            start = end == std::string::npos ? variables.size() : end + 1;
        }
    }
    return -1;
}

}  // namespace lumora::bench
