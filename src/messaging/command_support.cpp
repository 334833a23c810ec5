/*
 * Builds the preview of a sent text and reads the user's public key, which is copied while the
 * profile mutex is held, so callers get their own string and keep no lock.
 */
#include "messaging/command_support.hpp"

#include "app/app_state.hpp"
#include "common/error.hpp"
#include "common/utf8_text.hpp"

namespace lumora {

std::string own_text_preview(std::string_view text) {
    constexpr std::size_t preview_bytes = 80;
    return "Вы: " + std::string(utf8_prefix(text, preview_bytes));
}

std::string own_public_key(AppState& state) {
    auto profile = state.profile.lock();
    if (!profile->has_value())
        throw Error(no_identity_text);
    return (*profile)->public_key;
}

std::string own_public_key_or_empty(AppState& state) {
    auto profile = state.profile.lock();
    return *profile ? (*profile)->public_key : std::string();
}

}  // namespace lumora
