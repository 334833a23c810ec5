/*
 * Keeps secrets as text entries in the desktop's Secret Service, told apart by service and user
 * name. Reading and storing both open a connection and build the same two attributes under the
 * same schema, so a read finds what an earlier store wrote. Reading prefers an entry that is
 * already unlocked and asks for an unlock only when there is none. A failure becomes a
 * KeyRingError, while a missing entry is a null result. The libsecret calls are synchronous, so
 * the caller waits for them, an unlock prompt included.
 */
#include "app/secret_service_key_ring.hpp"

#include <libsecret/secret.h>

#include "app/database_key.hpp"
#include "app/glib_handles.hpp"
#include "app/key_store.hpp"

namespace lumora {
namespace {

// What the key-ring manager shows: the program, what the entry holds and that it
// must stay, so that nobody tidying up removes it as a leftover.
std::string entry_label(const std::string& service, const std::string& user) {
    if (service == database_key_service && user == database_key_user)
        return "Лумора: ключ шифрования базы сообщений (не удаляйте: без него сохранённая "
               "переписка не откроется)";
    if (service == identity_key_service && user == identity_key_user)
        return "Лумора: закрытый ключ вашей учётной записи (не удаляйте: без него вход с этого "
               "устройства невозможен)";
    // Another pair shows its two names: "a" and "b" give "Лумора: a b (не удаляйте)".
    return "Лумора: " + service + " " + user + " (не удаляйте)";
}

const SecretSchema* entry_schema() {
    // Static, because callers get a pointer to it. The attribute with a null name ends the list,
    // and the flag lets a search find entries saved under another schema name.
    static const SecretSchema schema = {"org.freedesktop.Secret.Generic",
                                        SECRET_SCHEMA_DONT_MATCH_NAME,
                                        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"username", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

GHashTablePtr entry_attributes(const std::string& service, const std::string& user) {
    // The closing null ends the variable argument list; libsecret reads name and value pairs up to
    // it.
    return GHashTablePtr(secret_attributes_build(entry_schema(), "service", service.c_str(),
                                                 "username", user.c_str(), nullptr));
}

// A connection of its own for each operation: a shared proxy keeps lock states
// from before another process locked or unlocked the collection.
GObjectPtr<SecretService> open_service() {
    GErrorSlot error;
    GObjectPtr<SecretService> service(secret_service_open_sync(
        SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_NONE, nullptr, error.out()));
    if (!service)
        throw KeyRingError("the Secret Service cannot be reached: " + error.message());
    return service;
}

using SecretValuePtr = GOwned<SecretValue, secret_value_unref>;

// The first item whose lock state equals `locked`, or null when the list is empty or has none.
SecretItem* first_item(GList* items, bool locked) {
    for (GList* node = items; node != nullptr; node = node->next) {
        auto* item = static_cast<SecretItem*>(node->data);
        if (static_cast<bool>(secret_item_get_locked(item)) == locked)
            return item;
    }
    return nullptr;
}

// Asks the service once to unlock the item; true when it did.
bool unlock_once(SecretService* service, SecretItem* item) {
    // A list of one element on the stack: the item, no next, no previous. It is not freed and the
    // item stays the caller's.
    GList objects{item, nullptr, nullptr};
    GList* raw_unlocked = nullptr;
    GErrorSlot error;
    const gint count =
        secret_service_unlock_sync(service, &objects, nullptr, &raw_unlocked, error.out());
    GObjectListPtr unlocked(raw_unlocked);
    // A call can end without an error and still unlock nothing, so the count is checked as well.
    return !error && count > 0;
}

std::unique_ptr<SecretString> load_text(SecretItem* item) {
    GErrorSlot error;
    if (!secret_item_load_secret_sync(item, nullptr, error.out())) {
        throw KeyRingError("the key ring entry cannot be read: " + error.message());
    }
    SecretValuePtr value(secret_item_get_secret(item));
    if (!value)
        throw KeyRingError("the key ring entry has no secret");
    // Null unless the value's content type is plain text. The text belongs to `value`, which has
    // to outlive its use.
    const gchar* text = secret_value_get_text(value.get());
    if (text == nullptr)
        throw KeyRingError("the key ring entry's secret is not text");
    return std::make_unique<SecretString>(text);
}

}  // namespace

std::unique_ptr<SecretString> SecretServiceKeyRing::read(const std::string& service_name,
                                                         const std::string& user) {
    auto service = open_service();
    auto attributes = entry_attributes(service_name, user);
    GErrorSlot error;
    // Without the unlock and load flags the search only lists the matches; prompting and fetching
    // the secret are left to unlock_once and load_text.
    GObjectListPtr items(secret_service_search_sync(service.get(), entry_schema(), attributes.get(),
                                                    SECRET_SEARCH_ALL, nullptr, error.out()));
    if (error)
        throw KeyRingError("the key ring cannot be searched: " + error.message());
    // GLib's empty list is a null pointer, so without an error this means that no entry matches.
    if (!items)
        return nullptr;

    if (SecretItem* unlocked = first_item(items.get(), false))
        return load_text(unlocked);

    // Not null: the list has at least one item and none of them was unlocked.
    SecretItem* locked = first_item(items.get(), true);
    if (!unlock_once(service.get(), locked)) {
        throw KeyRingError("the key ring is locked: the entry " + service_name + " " + user +
                           " cannot be read until it is unlocked");
    }
    return load_text(locked);
}

void SecretServiceKeyRing::store(const std::string& service_name, const std::string& user,
                                 const std::string& secret) {
    auto service = open_service();
    auto attributes = entry_attributes(service_name, user);
    // Length -1 means up to the terminating zero, so a secret with a zero byte inside would be cut
    // there. load_text depends on the text/plain type.
    SecretValuePtr value(secret_value_new(secret.c_str(), -1, "text/plain"));
    const std::string label = entry_label(service_name, user);
    GErrorSlot error;
    // An entry with the same attributes in the default collection is replaced, not doubled.
    if (!secret_service_store_sync(service.get(), entry_schema(), attributes.get(),
                                   SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(), nullptr,
                                   error.out())) {
        throw KeyRingError("the key ring refused the entry: " + error.message());
    }
}

}  // namespace lumora
