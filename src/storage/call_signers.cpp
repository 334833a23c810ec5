/*
 * Keeps a lasting set of public keys in one table, with one function to add a key and one to test
 * for it.
 */
#include "storage/call_signers.hpp"

#include "common/clock.hpp"
#include "storage/row_reader.hpp"
#include "storage/storage.hpp"

namespace lumora {

// Adding a known key again changes nothing, so first_seen keeps the time of the first call.
void remember_call_signer(Storage& storage, std::string_view public_key) {
    storage.database()
        .prepare(
            "INSERT INTO call_signers (public_key, first_seen) VALUES (?1, ?2) "
            "ON CONFLICT(public_key) DO NOTHING")
        .bind_all(public_key, unix_now())
        .run();
}

bool is_call_signer(Storage& storage, std::string_view public_key) {
    auto statement = storage.database().prepare("SELECT 1 FROM call_signers WHERE public_key = ?1");
    statement.bind(1, public_key);
    return read_first_integer(statement).has_value();
}

}  // namespace lumora
