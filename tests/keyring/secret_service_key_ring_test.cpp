/*
 * Exercises the key ring against a real Secret Service on the session bus. Entries are written
 * through the program's own class and, for schema and labels, read back through plain libsecret
 * calls, as another client would see them. The last test locks the collection and checks that
 * reading, storing and loading the database key all fail with an error. The tests expect a key
 * ring without earlier entries.
 */
#include "app/secret_service_key_ring.hpp"

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <cstdlib>

#include "app/database_key.hpp"
#include "app/glib_handles.hpp"
#include "common/file_system.hpp"
#include "support/temp_dir.hpp"

namespace lumora {
namespace {

// Locks the collection from another process: a proxy in this process would keep
// a stale lock state.
void lock_collection_elsewhere() {
    // With --print-reply the command waits for the answer, so the lock request has been handled
    // when system() returns. The reply text is discarded; a failure still shows in the exit
    // status.
    const int status = std::system(
        "dbus-send --session --print-reply --dest=org.freedesktop.secrets "
        "/org/freedesktop/secrets org.freedesktop.Secret.Service.Lock "
        "array:objpath:/org/freedesktop/secrets/aliases/default >/dev/null");
    // A failed ASSERT leaves only this helper; the calling test records the failure and goes on.
    ASSERT_EQ(status, 0);
}

// Turns a missing entry, which read() reports as null, into a visible text, so comparisons need no
// null check.
std::string read_text(KeyRing& ring, const std::string& service, const std::string& user) {
    auto secret = ring.read(service, user);
    return secret ? secret->str() : "(missing)";
}

TEST(SecretServiceKeyRing, TellsAMissingEntryFromAStoredOne) {
    SecretServiceKeyRing ring;
    // Null here relies on an entry that was never stored, so this read must stay ahead of the
    // first store().
    EXPECT_EQ(ring.read("lumoramsg-db", "field_enc_key"), nullptr);
    ring.store("lumoramsg-db", "field_enc_key", "00ff");
    EXPECT_EQ(read_text(ring, "lumoramsg-db", "field_enc_key"), "00ff");
    ring.store("lumoramsg-db", "field_enc_key", "abcd");
    EXPECT_EQ(read_text(ring, "lumoramsg-db", "field_enc_key"), "abcd");
    // Service and user together identify an entry: sharing just one of them with the stored entry,
    // as here and in the next line, finds nothing.
    EXPECT_EQ(read_text(ring, "lumoramsg-db", "identity"), "(missing)");
    EXPECT_EQ(read_text(ring, "lumora", "field_enc_key"), "(missing)");
}

TEST(SecretServiceKeyRing, StoresTheGenericSchemaWithServiceUserAndLabel) {
    SecretServiceKeyRing ring;
    ring.store("lumora", "identity", "seed-text");

    // Found again by the two attributes alone, as any other client would.
    GErrorSlot error;
    GObjectPtr<SecretService> service(
        secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, error.out()));
    ASSERT_TRUE(service) << error.message();
    // The table has no destroy functions, so the string literals are only borrowed; the
    // const_casts merely satisfy the untyped interface. g_str_hash and g_str_equal compare the
    // text, not the addresses.
    GHashTablePtr attributes(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(attributes.get(), const_cast<char*>("service"),
                        const_cast<char*>("lumora"));
    g_hash_table_insert(attributes.get(), const_cast<char*>("username"),
                        const_cast<char*>("identity"));
    // No schema is given, so the attributes alone decide. SECRET_SEARCH_ALL matters for the count
    // below: without it at most one match would be returned and a duplicate would go unnoticed.
    GObjectListPtr items(secret_service_search_sync(service.get(), nullptr, attributes.get(),
                                                    SECRET_SEARCH_ALL, nullptr, error.out()));
    // An empty list can mean a failed search as well as no match, so the error is checked before
    // the length.
    ASSERT_FALSE(error) << error.message();
    ASSERT_EQ(g_list_length(items.get()), 1u);
    auto* item = static_cast<SecretItem*>(items.get()->data);
    // libsecret returns a new copy of the label, which has to be released with g_free.
    std::unique_ptr<gchar, decltype(&g_free)> label(secret_item_get_label(item), g_free);
    EXPECT_STREQ(label.get(),
                 "Лумора: закрытый ключ вашей учётной записи (не удаляйте: без него "
                 "вход с этого устройства невозможен)");
    GHashTablePtr stored(secret_item_get_attributes(item));
    // A missing attribute gives null, which EXPECT_STREQ reports as a mismatch instead of
    // crashing.
    EXPECT_STREQ(static_cast<const char*>(g_hash_table_lookup(stored.get(), "xdg:schema")),
                 "org.freedesktop.Secret.Generic");
}

// The label the key-ring manager shows of each entry the program keeps.
TEST(SecretServiceKeyRing, LabelsNameTheProgramWhatTheEntryHoldsAndThatItMustStay) {
    SecretServiceKeyRing ring;
    ring.store("lumoramsg-db", "field_enc_key", "00ff");
    // This pair has no description of its own, so its label falls back to the service and user
    // names, "lumora-test other".
    ring.store("lumora-test", "other", "x");
    GErrorSlot error;
    GObjectPtr<SecretService> service(
        secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, error.out()));
    ASSERT_TRUE(service) << error.message();
    struct Case {
        const char* service;
        const char* user;
        const char* label;
    };
    const Case cases[] = {
        {.service = "lumoramsg-db",
         .user = "field_enc_key",
         .label = "Лумора: ключ шифрования базы сообщений (не удаляйте: без него сохранённая "
                  "переписка не откроется)"},
        {.service = "lumora-test",
         .user = "other",
         .label = "Лумора: lumora-test other (не удаляйте)"},
    };
    for (const auto& [service_name, user, expected] : cases) {
        SCOPED_TRACE(service_name);
        GHashTablePtr attributes(g_hash_table_new(g_str_hash, g_str_equal));
        g_hash_table_insert(attributes.get(), const_cast<char*>("service"),
                            const_cast<char*>(service_name));
        g_hash_table_insert(attributes.get(), const_cast<char*>("username"),
                            const_cast<char*>(user));
        GObjectListPtr items(secret_service_search_sync(service.get(), nullptr, attributes.get(),
                                                        SECRET_SEARCH_ALL, nullptr, error.out()));
        ASSERT_EQ(g_list_length(items.get()), 1u);
        std::unique_ptr<gchar, decltype(&g_free)> label(
            secret_item_get_label(static_cast<SecretItem*>(items.get()->data)), g_free);
        EXPECT_STREQ(label.get(), expected);
    }
}

// Last in the file: once locked, the collection stays locked for the rest of
// this session (CTest gives every test a session of its own).
TEST(SecretServiceKeyRing, ALockedEntryIsAFailureThatStopsStartUp) {
    SecretServiceKeyRing ring;
    ring.store("lumoramsg-db", "field_enc_key", std::string(64, 'a'));
    // The entry has to be stored before the lock, so that the read below meets an entry that
    // exists but cannot be opened.
    lock_collection_elsewhere();

    try {
        // The read must throw: null would say that the entry is missing, and a caller could not
        // tell the two cases apart.
        ring.read("lumoramsg-db", "field_enc_key");
        FAIL() << "a locked entry was read";
    } catch (const KeyRingError& error) {
        EXPECT_NE(std::string(error.what()).find("locked"), std::string::npos) << error.what();
    }
    EXPECT_THROW(ring.store("lumoramsg-db", "field_enc_key", "1234"), KeyRingError);

    testing::TempDir dir;
    const std::string path = dir.file("lumoramsg.db");
    try {
        // The failure must reach the caller of load_database_key() as well, with a message that
        // says what was being read.
        load_database_key(ring, path);
        FAIL() << "a key came out of a locked key ring";
    } catch (const Error& error) {
        // rfind() with position 0 tries only the start of the text, so this is a "starts with"
        // check that leaves the rest of the message free.
        EXPECT_EQ(
            std::string(error.what()).rfind("Cannot read the database key from the key ring: ", 0),
            0u)
            << error.what();
    }
    // The refusal must come before anything is created: no database file may be left behind by a
    // start without its key.
    EXPECT_FALSE(path_exists(path));
}

}  // namespace
}  // namespace lumora
