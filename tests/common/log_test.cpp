/*
 * Checks that the named loggers carry no sinks beyond those of the test support, and that a sink
 * attached through LogCapture receives debug messages too.
 */
#include "common/log.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/log_capture.hpp"

namespace lumora {
namespace {

TEST(Log, NamedLoggersHaveNoSinkOfTheirOwn) {
    EXPECT_EQ(log::lib()->name(), "lumoramsg_lib");
    EXPECT_EQ(log::server()->name(), "lumoramsg_lib::server");
    EXPECT_EQ(log::storage()->name(), "lumoramsg_lib::storage");
    for (auto& logger : {log::lib(), log::server(), log::storage()}) {
        // all_of holds for an empty range, so a logger without sinks passes as well.
        EXPECT_TRUE(
            std::all_of(logger->sinks().begin(), logger->sinks().end(), testing::is_capture_point))
            << logger->name();
    }
}

TEST(Log, AnAttachedSinkReceivesEveryLevel) {
    testing::LogCapture capture({log::server()});
    log::server()->debug("debug {}", 1);
    log::server()->info("info");
    log::server()->warn("warn");
    auto records = capture.records();
    ASSERT_EQ(records.size(), 3u);
    // The debug record arriving first shows that the logger does not filter at info, the usual
    // spdlog default.
    EXPECT_EQ(records[0].level, spdlog::level::debug);
    EXPECT_EQ(records[0].message, "debug 1");
    EXPECT_EQ(records[2].level, spdlog::level::warn);
    EXPECT_EQ(records[2].logger, "lumoramsg_lib::server");
}

}  // namespace
}  // namespace lumora
