#pragma once

#include <memory>

#include "common/error.hpp"

namespace lumora {

class App;

// A start-up failure whose text ends the process as it stands, without the
// "Failed to setup app" prefix of other setup errors.
class StartupAbort : public Error {
  public:
    using Error::Error;
};

// The setup step, once on the main thread after the shell has created the
// configured windows and before any command is served: data folder, database key
// and database, identity restore, AppState, tray, outbox worker, server session,
// and the main window shown with its close request turned into hiding it.
// Throws StartupAbort when the database cannot be opened, lumora::Error for
// every other failure.
void setup_app(const std::shared_ptr<App>& app);

}  // namespace lumora
