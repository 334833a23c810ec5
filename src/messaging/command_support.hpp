#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "common/json_record.hpp"

namespace lumora {

class AppState;

// The fixed texts the messaging commands share.
inline constexpr const char* no_identity_text = "No identity";
inline constexpr const char* no_keypair_text = "No keypair";

// The chat preview of a text the user sent: "Вы: " and its first 80 bytes,
// never a broken character.
std::string own_text_preview(std::string_view text);

// A copy of the own public key, taken from the profile and released at once.
// Throws lumora::Error "No identity" while no profile is loaded.
std::string own_public_key(AppState& state);
// The same for paths that never fail: empty while no profile is loaded.
std::string own_public_key_or_empty(AppState& state);

// A list of row records as the page receives it.
template <class Record>
nlohmann::ordered_json records_answer(const std::vector<Record>& records) {
    return json_record::write(records);
}

}  // namespace lumora
