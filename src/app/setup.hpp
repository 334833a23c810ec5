#pragma once

#include <memory>
#include <optional>

#include "app/app_state.hpp"
#include "app/identity.hpp"
#include "common/error.hpp"
#include "storage/storage.hpp"

namespace lumora {

class App;

// A start-up failure whose text ends the process as it stands, without the
// "Failed to setup app" prefix of other setup errors.
class StartupAbort : public Error {
  public:
    using Error::Error;
};

// What start-up reads from the disk and the key ring: the opened database and,
// when a profile was made before, the identity restored with its nickname.
struct StoredStart {
    Storage storage;
    std::optional<Identity> identity;
    std::optional<Profile> profile;
};

// The slow half of setup, on any thread: data folder, database key and database,
// identity restore. Throws StartupAbort when the database cannot be opened,
// lumora::Error for every other failure.
StoredStart read_stored_start(App& app);

// The rest, on the main thread: AppState, tray, outbox worker, search index fill,
// server session, and the main window shown with its close request turned into
// hiding it. Throws lumora::Error when the tray cannot be built.
void finish_setup(const std::shared_ptr<App>& app, StoredStart stored);

// Both halves at once, after the shell has created the configured windows and
// before any command is served.
void setup_app(const std::shared_ptr<App>& app);

}  // namespace lumora
