#pragma once

#include <string>

namespace lumora::devserver {

// Argon2id through libsodium, salted, in libsodium's self-describing string form.
std::string hash_password(const std::string& password);
bool password_matches(const std::string& stored_hash, const std::string& password);

}  // namespace lumora::devserver
