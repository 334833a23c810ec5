/*
 * Turns a level name into a spdlog level and attaches standard error to the program's three
 * loggers.
 */
#include "program/log_switch.hpp"

#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_sinks.h>

#include "common/log.hpp"

namespace lumora {

// The match is exact, so "DEBUG" or an empty value gives none.
std::optional<spdlog::level::level_enum> log_level_named(std::string_view name) {
    if (name == "debug")
        return spdlog::level::debug;
    if (name == "info")
        return spdlog::level::info;
    if (name == "warn")
        return spdlog::level::warn;
    return std::nullopt;
}

std::shared_ptr<spdlog::sinks::sink> send_log_to_stderr(spdlog::level::level_enum level) {
    auto sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    // This limits the sink only; a logger's own level still applies first.
    sink->set_level(level);
    for (const auto* logger : {&log::lib(), &log::server(), &log::storage()})
        (*logger)->sinks().push_back(sink);
    return sink;
}

}  // namespace lumora
