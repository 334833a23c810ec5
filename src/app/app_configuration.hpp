#pragma once

#include <string>

namespace lumora {

// What the core reads of the application configuration. The configuration itself
// (windows, permission sets, updater settings, embedded assets) belongs to the
// desktop side, which builds it and hands it to its shell.
class AppConfiguration {
  public:
    virtual ~AppConfiguration() = default;
    // "app.lumora.messenger": names the per-user data folder.
    virtual std::string identifier() const = 0;
};

}  // namespace lumora
