/*
 * Handles the page's commands for creating, importing, resuming, exporting and leaving an
 * identity. Creating, importing and resuming each obtain an Identity in their own way and then
 * meet in adopt_identity, which saves the key, writes the settings, fills the profile and identity
 * slots and starts the server session. Sign-out empties those slots and ends the session, but
 * leaves the saved key where it is, so that the same identity can be resumed later. A refusal
 * leaves a handler as a thrown Error.
 */
#include "app/identity_commands.hpp"

#include <vector>

#include "app/app.hpp"
#include "app/key_store.hpp"
#include "app/server_session.hpp"
#include "common/base58_text.hpp"
#include "common/log.hpp"
#include "common/secret.hpp"

namespace lumora {
namespace {

using nlohmann::ordered_json;

// Judged by the profile slot alone; without a profile both texts are empty and has_identity is
// false.
ordered_json identity_info(const std::optional<Profile>& profile) {
    return ordered_json{{"nickname", profile ? profile->nickname : ""},
                        {"public_key", profile ? profile->public_key : ""},
                        {"has_identity", profile.has_value()}};
}

// A failing write does not stop the others: the identity is adopted anyway.
void write_settings_quietly(AppState& state,
                            const std::vector<std::pair<const char*, std::string>>& settings) {
    // One lock spans the whole list, so no other holder of the storage lock comes between two of
    // these settings.
    auto storage = state.storage.lock();
    for (const auto& [key, value] : settings) {
        try {
            storage->set_setting(key, value);
        } catch (const Error& error) {
            log::lib()->warn("identity: cannot store setting {}: {}", key, error.what());
        }
    }
}

// Saves the seed, writes the settings, then replaces profile and identity (each
// slot alone, in that order) and starts a server session.
ordered_json adopt_identity(const std::shared_ptr<App>& app, Identity identity,
                            const std::string& nickname,
                            std::vector<std::pair<const char*, std::string>> settings) {
    // Comes first because it throws when neither store took the key; the settings, the slots and
    // the session are then still as they were.
    save_identity_key(app->key_ring(), app->environment(), identity);
    auto& state = app->app_state();
    write_settings_quietly(state, settings);
    // The public key has to be read here, before the identity is moved into its slot.
    Profile profile{nickname, identity.public_key_base58()};
    *state.profile.lock() = profile;
    *state.identity.lock() = std::move(identity);
    // Each slot's lock ended with its own statement above, so this function holds neither when the
    // session starts.
    start_server_session(app);
    return identity_info(profile);
}

ordered_json get_identity(const std::shared_ptr<App>& app, const CommandArgs&) {
    return identity_info(app->app_state().profile.copy());
}

ordered_json create_identity(const std::shared_ptr<App>& app, const CommandArgs& args) {
    const std::string nickname = args.text("nickname");
    const bool replace_stored =
        args.optional("replaceStored", json_decode::boolean).value_or(false);
    // With replaceStored true the stored identity is not even looked up, and the save in
    // adopt_identity overwrites it.
    if (!replace_stored && load_stored_identity(app->key_ring(), app->environment()))
        throw Error(std::string(stored_identity_kept));
    Identity identity = Identity::generate();
    const std::string public_key = identity.public_key_base58();
    return adopt_identity(
        app, std::move(identity), nickname,
        {{"nickname", nickname}, {"public_key", public_key}, {"status", "online"}});
}

Identity decode_imported_seed(const std::string& encoded) {
    std::vector<std::uint8_t> seed;
    try {
        seed = decode_base58_text(encoded);
    } catch (const Error& error) {
        throw Error(std::string("Import decode error: ") + error.what());
    }
    // The check must precede the fixed-size span below, which takes its 32 bytes on trust: a
    // 31-byte result would be read one byte past its end.
    if (seed.size() != Identity::seed_size) {
        secure_wipe(seed.data(), seed.size());
        throw Error("Key length mismatch");
    }
    Identity identity = Identity::from_seed(
        std::span<const std::uint8_t, Identity::seed_size>(seed.data(), Identity::seed_size));
    secure_wipe(seed.data(), seed.size());
    return identity;
}

// A nickname together with whether it still has to be written to the settings; one read from there
// does not.
struct ImportNickname {
    std::string nickname;
    bool needs_storing;
};

// The given nickname, else the stored one, else none: a name made up here would
// reach the service as the account's profile name once the session logs in.
ImportNickname choose_import_nickname(AppState& state, const std::optional<std::string>& given) {
    // An empty nickname counts as none given, so it cannot blank the stored one.
    if (given && !given->empty())
        return {*given, true};
    try {
        return {state.storage.lock()->get_setting("nickname").value_or(""), false};
    } catch (const Error& error) {
        log::lib()->warn("identity: cannot read setting nickname: {}", error.what());
        return {"", false};
    }
}

ordered_json import_keys(const std::shared_ptr<App>& app, const CommandArgs& args) {
    const std::string encoded = args.text("encoded");
    const std::optional<std::string> given = args.optional_text("nickname");
    const std::optional<std::string> expected = args.optional_text("expectedPublicKey");
    Identity identity = decode_imported_seed(encoded);
    // Serves both the comparison with the expected account and the setting, and is taken while the
    // identity has not yet been moved away.
    const std::string public_key = identity.public_key_base58();
    // Refused before anything is stored, started or sent under the other key.
    if (expected && !expected->empty() && *expected != public_key)
        throw Error(std::string(import_key_mismatch));

    auto chosen = choose_import_nickname(app->app_state(), given);
    std::vector<std::pair<const char*, std::string>> settings;
    // An import with the nickname "Ann" writes nickname and public_key; one without writes
    // public_key alone and leaves the stored nickname untouched.
    if (chosen.needs_storing)
        settings.emplace_back("nickname", chosen.nickname);
    settings.emplace_back("public_key", public_key);
    return adopt_identity(app, std::move(identity), chosen.nickname, std::move(settings));
}

ordered_json get_stored_identity(const std::shared_ptr<App>& app, const CommandArgs&) {
    // Loads the whole identity just to derive its public key; the local copy wipes its secret on
    // return, and no slot or setting changes.
    const auto stored = load_stored_identity(app->key_ring(), app->environment());
    return ordered_json{{"public_key", stored ? stored->public_key_base58() : ""}};
}

ordered_json resume_stored_identity(const std::shared_ptr<App>& app, const CommandArgs& args) {
    const std::string nickname = args.text("nickname");
    auto stored = load_stored_identity(app->key_ring(), app->environment());
    if (!stored)
        throw Error("No stored identity");
    const std::string public_key = stored->public_key_base58();
    // Adopting saves the seed again, so one that was found only in key.dat is now offered to the
    // key ring too.
    return adopt_identity(app, std::move(*stored), nickname,
                          {{"nickname", nickname}, {"public_key", public_key}});
}

ordered_json export_keys(const std::shared_ptr<App>& app, const CommandArgs&) {
    // The guard is held until the text is built, so a concurrent sign-out cannot empty the slot
    // between the check and the read.
    auto identity = app->app_state().identity.lock();
    if (!*identity)
        throw Error("No identity");
    return (*identity)->seed_base58();
}

ordered_json sign_out(const std::shared_ptr<App>& app, const CommandArgs&) {
    auto& state = app->app_state();
    {
        // Storage goes first and in its own block: an error thrown here leaves both slots filled
        // and the session running, and the lock is released before the slots are locked.
        auto storage = state.storage.lock();
        storage->set_setting("nickname", "");
        // The next user of this computer reads none of them.
        storage->remove_all_meeting_notes();
        storage->remove_all_drafts();
    }
    state.profile.lock()->reset();
    state.identity.lock()->reset();
    // After the slot is empty, so that no login of this identity can start again.
    end_server_session(*app);
    return nullptr;
}

}  // namespace

void register_identity_commands(CommandHandlers& handlers) {
    handlers.add_sync("get_identity", get_identity);
    handlers.add_sync("create_identity", create_identity);
    handlers.add_sync("import_keys", import_keys);
    handlers.add_sync("get_stored_identity", get_stored_identity);
    handlers.add_sync("resume_stored_identity", resume_stored_identity);
    handlers.add_sync("export_keys", export_keys);
    handlers.add_sync("sign_out", sign_out);
}

}  // namespace lumora
