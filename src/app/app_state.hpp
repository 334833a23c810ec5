#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/guarded.hpp"
#include "app/identity.hpp"
#include "common/wake_signal.hpp"
#include "storage/storage.hpp"

namespace lumora {

class ServerClient;

// The user's display name and own public key (base58); set and cleared together
// with the identity.
struct Profile {
    std::string nickname;
    std::string public_key;

    bool operator==(const Profile&) const = default;
};

// The state every subsystem shares, one value per process, built by setup_app.
// Each member has its own mutex. Lock order for a handler holding several at a
// time: identity, profile, storage, server client. The auto-reply log is always
// taken alone, and nothing takes the identity or the profile while holding
// storage. No mutex is held across a wait on the network or a timer.
class AppState {
  public:
    AppState(std::optional<Identity> identity, std::optional<Profile> profile, Storage storage)
        : identity(std::move(identity)), profile(std::move(profile)), storage(std::move(storage)) {}

    Guarded<std::optional<Identity>> identity;
    Guarded<std::optional<Profile>> profile;
    Guarded<Storage> storage;
    // Created by the first server session or login; never cleared once set.
    Guarded<std::shared_ptr<ServerClient>> server_client;
    // Peer public key to the Unix time of the last automatic reply to it.
    Guarded<std::map<std::string, std::int64_t>> auto_reply_log;
    // Set once the user was told that incoming messages cannot be stored; cleared
    // by the next message that is, so a later failure is told again.
    std::atomic<bool> unstored_message_told{false};
    // Ends the outbox worker's wait early: notified whenever a row may be due
    // sooner than the worker last read (a row queued, a failed delivery put off,
    // a connection opened).
    WakeSignal outbox_wake;
};

}  // namespace lumora
