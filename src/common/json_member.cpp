/*
 * Looks up object members without throwing when one is absent or the value is no object.
 */
#include "common/json_member.hpp"

namespace lumora {

const nlohmann::json* find_member(const nlohmann::json& value, std::string_view name) {
    if (!value.is_object())
        return nullptr;
    const auto it = value.find(name);
    // The pointer refers into value, so it must not outlive it or be used after the member is
    // removed.
    return it == value.end() ? nullptr : &*it;
}

std::string text_member(const nlohmann::json& value, std::string_view name,
                        std::string_view fallback) {
    const nlohmann::json* member = find_member(value, name);
    return member != nullptr && member->is_string() ? member->get<std::string>()
                                                    : std::string(fallback);
}

}  // namespace lumora
