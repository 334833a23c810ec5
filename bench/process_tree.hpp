#pragma once
// What the benchmarks read of a program and the processes it started, from
// /proc: its WebKit processes found below it by their (15-character) names, and
// for each the memory, processor time and context switches it has used.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lumora::bench {

// As /proc/<pid>/comm names them: cut to 15 characters.
inline const std::vector<std::string> measured_process_names = {
    "lumora", "bare_webkit_pag", "WebKitWebProces", "WebKitNetworkPr"};

std::string command_name(pid_t pid);

// `root` and its descendants whose names are among `names`.
std::vector<pid_t> measured_processes(
    pid_t root, const std::vector<std::string>& names = measured_process_names);

// From /proc/<pid>/smaps_rollup, in MiB; 0 when the process is gone.
// Resident counts every page the process maps, however many others share it:
// unlike PSS it does not change with what else runs on the machine.
struct ProcessMemory {
    double pss = 0;
    double resident = 0;
    double anonymous = 0;
};
ProcessMemory process_memory(pid_t pid);

// The sum over the processes, each read once.
ProcessMemory tree_memory(pid_t root);

// The anonymous memory (the heaps, where a page's growth shows) of the program's
// web processes, summed, in MiB.
double web_process_anonymous(pid_t program);

// What all threads of the process have used so far: processor time (ns, from
// each thread's schedstat) and the times a thread went to sleep and was woken
// (voluntary switches) or was put aside for another (involuntary).
struct ProcessActivity {
    std::uint64_t cpu_ns = 0;
    std::uint64_t voluntary_switches = 0;
    std::uint64_t involuntary_switches = 0;
};
struct ThreadActivity {
    pid_t process = 0;
    std::string process_name;
    std::string thread_name;
    ProcessActivity activity;
};
std::vector<ThreadActivity> thread_activity(const std::vector<pid_t>& processes);

// The program (by its command name) whose window the driver started on
// `display`; -1 when none.
pid_t program_on_display(const std::string& display, const std::string& name = "lumora");

}  // namespace lumora::bench
