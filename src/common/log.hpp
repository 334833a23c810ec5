#pragma once

#include <spdlog/logger.h>

#include <memory>

namespace lumora::log {

// The program's named loggers. They pass every level but have no sink, so their
// records are dropped unless someone (a test, a debugging session) adds one.
std::shared_ptr<spdlog::logger> const& lib();
std::shared_ptr<spdlog::logger> const& server();
std::shared_ptr<spdlog::logger> const& storage();

}  // namespace lumora::log
