#include "password_hash.hpp"

#include <sodium.h>

#include <stdexcept>

namespace lumora::devserver {
namespace {

// A stand-in service for tests and demos: the memory cost is kept small so that a test
// run under the sanitizers does not spend seconds per sign-in. The form stays a salted
// Argon2id hash, never the password itself.
constexpr unsigned long long ops_limit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr std::size_t memory_limit = 1024 * 1024;

}  // namespace

std::string hash_password(const std::string& password) {
    char encoded[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(encoded, password.data(), password.size(), ops_limit, memory_limit) !=
        0) {
        throw std::runtime_error("password hashing ran out of memory");
    }
    return encoded;
}

bool password_matches(const std::string& stored_hash, const std::string& password) {
    if (stored_hash.empty())
        return false;
    return crypto_pwhash_str_verify(stored_hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace lumora::devserver
