/*
 * Looks a key up under the mutex, converts it with the mutex released when it is missing, then
 * locks again to keep the result. A refused key is not remembered, so asking again repeats the
 * conversion.
 */
#include "messaging/recipient_key_cache.hpp"

#include <algorithm>
#include <map>
#include <mutex>

namespace lumora::recipient_key_cache {
namespace {

using Ed25519Key = std::array<std::uint8_t, primitives::key_size>;

// Beyond this many recipients the cache starts over, so it stays small whoever
// a group sends to.
constexpr std::size_t max_keys = 1024;

struct Cache {
    std::mutex mutex;
    std::map<Ed25519Key, X25519Key> forms;
};

Cache& cache() {
    static Cache instance;
    return instance;
}

}  // namespace

std::optional<X25519Key> x25519_of(primitives::ConstKey ed25519_public) {
    Ed25519Key key{};
    std::copy(ed25519_public.begin(), ed25519_public.end(), key.begin());
    Cache& shared = cache();
    {
        std::lock_guard lock(shared.mutex);
        if (auto found = shared.forms.find(key); found != shared.forms.end())
            return found->second;
    }
    X25519Key form{};
    if (!primitives::ed25519_public_to_x25519(ed25519_public, form))
        return std::nullopt;
    std::lock_guard lock(shared.mutex);
    if (shared.forms.size() >= max_keys)
        shared.forms.clear();
    // Another thread may have added the same key meanwhile; emplace then leaves its entry, which
    // holds the same form.
    shared.forms.emplace(key, form);
    return form;
}

}  // namespace lumora::recipient_key_cache
