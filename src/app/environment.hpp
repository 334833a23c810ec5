#pragma once

#include <map>
#include <optional>
#include <string>

namespace lumora {

// The process environment, read through an interface so that tests can give
// their own variables.
class Environment {
  public:
    virtual ~Environment() = default;
    // The variable's value as bytes; nothing when unset.
    virtual std::optional<std::string> variable(const std::string& name) const = 0;
};

class ProcessEnvironment final : public Environment {
  public:
    std::optional<std::string> variable(const std::string& name) const override;
};

class FixedEnvironment final : public Environment {
  public:
    explicit FixedEnvironment(std::map<std::string, std::string> variables)
        : variables_(std::move(variables)) {}
    std::optional<std::string> variable(const std::string& name) const override;

  private:
    std::map<std::string, std::string> variables_;
};

}  // namespace lumora
