#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "net/http_client.hpp"

namespace lumora {
namespace {

namespace fs = std::filesystem;

std::string first_line(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// The voluntary switches (each one a sleep that something ended) of this
// process's thread of that name.
std::optional<long> voluntary_switches(const std::string& thread_name) {
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        if (first_line(task.path() / "comm") != thread_name)
            continue;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("voluntary_ctxt_switches:"))
                return std::stol(line.substr(line.find(':') + 1));
    }
    return std::nullopt;
}

TEST(HttpClientThread, SleepsWhileNoRequestRuns) {
    const HttpClient client;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto before = voluntary_switches("http-client");
    ASSERT_TRUE(before.has_value());
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    // A loop that looked every second would have woken three times.
    EXPECT_LT(*voluntary_switches("http-client") - *before, 2);
}

}  // namespace
}  // namespace lumora
