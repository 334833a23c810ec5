/*
 * Reads variables from the process or from a fixed map, keeping unset (nothing) apart from set but
 * empty (an empty string).
 */
#include "app/environment.hpp"

#include <cstdlib>

namespace lumora {

std::optional<std::string> ProcessEnvironment::variable(const std::string& name) const {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr)
        return std::nullopt;
    // Copied at once, since a later setenv may invalidate getenv's pointer.
    return std::string(value);
}

std::optional<std::string> FixedEnvironment::variable(const std::string& name) const {
    auto it = variables_.find(name);
    if (it == variables_.end())
        return std::nullopt;
    return it->second;
}

}  // namespace lumora
