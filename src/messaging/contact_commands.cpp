/*
 * Answers the commands that list, edit, accept and reject contacts and contact requests. A handler
 * reads its arguments first and then works on storage under its mutex, answering with rows or with
 * null. Accepting and rejecting go one step further and pass the answer to the service, but only
 * after the local change has gone through, so a storage error leaves the service untold.
 */
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/app.hpp"
#include "app/command_handlers.hpp"
#include "messaging/command_support.hpp"
#include "messaging/messaging_command_families.hpp"
#include "server/contact_request_commands.hpp"
#include "server/server_client.hpp"
#include "storage/database.hpp"
#include "storage/storage.hpp"

namespace lumora {
namespace {

using json = nlohmann::ordered_json;

// A contact as the user adds or accepts it: offline, unverified, with no local
// details yet (an existing contact keeps its own; see Storage::upsert_contact).
Contact new_contact(std::string public_key, std::string nickname, std::int64_t now) {
    Contact contact;
    contact.public_key = std::move(public_key);
    contact.nickname = std::move(nickname);
    contact.status = "offline";
    contact.added_at = now;
    return contact;
}

// Passes the user's answer on to the service once it is stored locally, when a
// session exists to send it with.
void tell_service(App& app, std::string public_key, ContactAnswer answer) {
    // This is a copy of the shared pointer, so the token check and the task use the same client
    // even if the one in AppState is replaced meanwhile.
    auto client = app.app_state().server_client.copy();
    // Without a client or a token nothing is sent and no error is raised; the locally stored
    // answer stands.
    if (client && client->token())
        start_contact_answer_task(app, std::move(client), std::move(public_key), answer);
}

json get_contacts(const std::shared_ptr<App>& app, const CommandArgs&) {
    auto storage = app->app_state().storage.lock();
    return records_answer(storage->list_contacts());
}

json get_blocked_contacts(const std::shared_ptr<App>& app, const CommandArgs&) {
    auto storage = app->app_state().storage.lock();
    return records_answer(storage->list_blocked_contacts());
}

json add_contact(const std::shared_ptr<App>& app, const CommandArgs& args) {
    const Contact contact =
        new_contact(args.text("publicKey"), args.text("nickname"), app->sleeper().unix_now());
    // The lock is a temporary that lives until the end of this statement, so the mutex covers just
    // the one call. The time and the arguments were obtained before it was taken.
    app->app_state().storage.lock()->upsert_contact(contact);
    return nullptr;
}

json delete_contact(const std::shared_ptr<App>& app, const CommandArgs& args) {
    const std::string public_key = args.text("publicKey");
    app->app_state().storage.lock()->delete_contact(public_key);
    return nullptr;
}

json update_contact(const std::shared_ptr<App>& app, const CommandArgs& args) {
    const std::string public_key = args.text("publicKey");
    const auto alias = args.optional_text("alias");
    const auto notes = args.optional_text("notes");
    const bool is_favorite = args.boolean("isFavorite");
    const bool is_blocked = args.boolean("isBlocked");
    // Both flags are handed over on every call, so a caller that changes only the alias must pass
    // the current favourite and blocked values along with it.
    app->app_state().storage.lock()->update_contact_local(public_key, alias, notes, is_favorite,
                                                          is_blocked);
    return nullptr;
}

json set_contact_folder(const std::shared_ptr<App>& app, const CommandArgs& args) {
    const std::string public_key = args.text("publicKey");
    const auto folder = args.optional_text("folder");
    app->app_state().storage.lock()->set_contact_folder(public_key, folder);
    return nullptr;
}

json get_contact_requests(const std::shared_ptr<App>& app, const CommandArgs&) {
    auto storage = app->app_state().storage.lock();
    return records_answer(storage->list_incoming_requests());
}

json accept_contact_request(const std::shared_ptr<App>& app, const CommandArgs& args) {
    const Contact contact =
        new_contact(args.text("publicKey"), args.text("nickname"), app->sleeper().unix_now());
    {
        // The transaction is declared after the lock and is therefore destroyed before it, so an
        // abandoned transaction ends while the mutex is still held. The enclosing block releases
        // the mutex before tell_service() reads the server client.
        auto storage = app->app_state().storage.lock();
        // The contact and the accepted requests stand or fall together.
        Transaction transaction(storage->database());
        storage->upsert_contact(contact);
        storage->set_request_status(contact.public_key, "accepted");
        transaction.commit();
    }
    // Reached only after the commit: an exception from either storage call leaves the block early,
    // and the service does not hear of an acceptance that was not stored.
    tell_service(*app, contact.public_key, ContactAnswer::accept);
    return nullptr;
}

json reject_contact_request(const std::shared_ptr<App>& app, const CommandArgs& args) {
    const std::string public_key = args.text("publicKey");
    // A single storage call, so no explicit transaction is opened; if it throws, the service is
    // not told.
    app->app_state().storage.lock()->set_request_status(public_key, "rejected");
    tell_service(*app, public_key, ContactAnswer::reject);
    return nullptr;
}

}  // namespace

// The strings are the names the commands are registered under, independent of the function names;
// renaming a handler function does not change its command.
void add_contact_commands(CommandHandlers& handlers) {
    handlers.add_sync("get_contacts", get_contacts);
    handlers.add_sync("get_blocked_contacts", get_blocked_contacts);
    handlers.add_sync("add_contact", add_contact);
    handlers.add_sync("delete_contact", delete_contact);
    handlers.add_sync("update_contact", update_contact);
    handlers.add_sync("set_contact_folder", set_contact_folder);
    handlers.add_sync("get_contact_requests", get_contact_requests);
    handlers.add_sync("accept_contact_request", accept_contact_request);
    handlers.add_sync("reject_contact_request", reject_contact_request);
}

}  // namespace lumora
