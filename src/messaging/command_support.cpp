#include "messaging/command_support.hpp"

#include "app/app_state.hpp"
#include "common/error.hpp"

namespace lumora {

std::string own_public_key(AppState& state) {
    auto profile = state.profile.lock();
    if (!profile->has_value())
        throw Error(no_identity_text);
    return (*profile)->public_key;
}

}  // namespace lumora
