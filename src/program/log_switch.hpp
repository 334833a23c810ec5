#pragma once

#include <spdlog/common.h>

#include <memory>
#include <optional>
#include <string_view>

namespace spdlog::sinks {
class sink;
}

namespace lumora {

// The program's log has no sink unless the variable LUMORA_LOG names a level
// ("debug", "info" or "warn"): then the records of that level and above go to
// standard error, for a bug report.
inline constexpr const char* log_switch_variable = "LUMORA_LOG";

// The level a value of LUMORA_LOG names; none for any other text.
std::optional<spdlog::level::level_enum> log_level_named(std::string_view name);

// Adds a standard-error sink of that level to each of the program's loggers and
// answers it.
std::shared_ptr<spdlog::sinks::sink> send_log_to_stderr(spdlog::level::level_enum level);

}  // namespace lumora
