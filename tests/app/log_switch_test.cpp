/*
 * Checks the level names and then the sink that copies log records to standard error. Standard
 * error belongs to the whole process and the loggers are shared, so the second test swaps
 * descriptor 2 for a file, does its logging inside that window and then puts back both the
 * descriptor and the loggers' sinks.
 */
#include "program/log_switch.hpp"

#include <gtest/gtest.h>
#include <spdlog/logger.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "common/log.hpp"
#include "support/temp_dir.hpp"

namespace lumora {
namespace {

// Names match exactly, so upper case, spdlog's own "trace" and the longer "warning" give nullopt.
TEST(LogSwitch, NamesThreeLevelsAndNothingElse) {
    struct Case {
        const char* text;
        std::optional<spdlog::level::level_enum> level;
    };
    const Case cases[] = {
        {.text = "debug", .level = spdlog::level::debug},
        {.text = "info", .level = spdlog::level::info},
        {.text = "warn", .level = spdlog::level::warn},
        {.text = "", .level = std::nullopt},
        {.text = "DEBUG", .level = std::nullopt},
        {.text = "trace", .level = std::nullopt},
        {.text = "warning", .level = std::nullopt},
    };
    for (const auto& [text, level] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(log_level_named(text), level);
    }
}

// What the program's loggers write to standard error at `info` while the work runs.
template <class Work>
std::string standard_error_of(Work work) {
    testing::TempDir folder;
    const auto file = folder.file("stderr");
    // Flushed before the swap and again before the way back, so buffered text lands on the side
    // where it was written.
    std::fflush(stderr);
    // A duplicate keeps the real standard error open while descriptor 2 points at the file.
    const int saved = dup(STDERR_FILENO);
    std::FILE* capture = std::fopen(file.c_str(), "w");
    dup2(fileno(capture), STDERR_FILENO);
    work();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::fclose(capture);
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(LogSwitch, SendsTheRecordsOfTheLevelAndAboveToStandardError) {
    std::string written = standard_error_of([] {
        log::lib()->info("before the switch");
        auto sink = send_log_to_stderr(spdlog::level::info);
        log::lib()->debug("a debug record");
        log::server()->info("an info record");
        log::storage()->warn("a warning");
        // The returned sink is taken out of the shared loggers by hand, or it would go on writing
        // after this test. Each logger is flushed first, while descriptor 2 still leads to the
        // file.
        for (const auto* logger : {&log::lib(), &log::server(), &log::storage()}) {
            (*logger)->flush();
            auto& sinks = (*logger)->sinks();
            sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
        }
        log::lib()->warn("after the sink left");
    });
    EXPECT_EQ(written.find("before the switch"), std::string::npos) << written;
    EXPECT_EQ(written.find("a debug record"), std::string::npos) << written;
    EXPECT_NE(written.find("an info record"), std::string::npos) << written;
    EXPECT_NE(written.find("a warning"), std::string::npos) << written;
    EXPECT_EQ(written.find("after the sink left"), std::string::npos) << written;
}

}  // namespace
}  // namespace lumora
