#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace lumora {

class AppState;

// The fixed texts the messaging commands share.
inline constexpr const char* no_identity_text = "No identity";
inline constexpr const char* no_keypair_text = "No keypair";

// A copy of the own public key, taken from the profile and released at once.
// Throws lumora::Error "No identity" while no profile is loaded.
std::string own_public_key(AppState& state);

// A list of row records as the page receives it.
template <class Record>
nlohmann::json records_answer(const std::vector<Record>& records) {
    return nlohmann::json(nlohmann::ordered_json(records));
}

}  // namespace lumora
