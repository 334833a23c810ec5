#pragma once

#include <stdexcept>
#include <string>

namespace lumora {

// The one exception type of the program. Its text is exactly what the user or
// the log should see: boundaries (the command dispatcher, task loops) pass it on
// unchanged.
class Error : public std::runtime_error {
  public:
    explicit Error(const std::string& text) : std::runtime_error(text) {}
};

}  // namespace lumora
