#pragma once

#include <string_view>

namespace lumora {

class Storage;

// The keys whose client once sent a signed call description: from these an
// unsigned description is a forgery, not an older client. Kept in the
// encrypted database, so a restart forgets nobody. Under the storage lock.
void remember_call_signer(Storage& storage, std::string_view public_key);
bool is_call_signer(Storage& storage, std::string_view public_key);

}  // namespace lumora
