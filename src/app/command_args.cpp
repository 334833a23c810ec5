/*
 * Looks up single members of the invocation's payload and words the errors for reads that fail.
 * The typed readers go through find, so a payload of the wrong shape is reported at the first
 * read, not at construction.
 */
#include "app/command_args.hpp"

namespace lumora {

const nlohmann::json* CommandArgs::find(std::string_view key) const {
    const auto* object = std::get_if<nlohmann::json>(&payload_);
    if (object == nullptr) {
        throw invalid(key, "command " + command_ + " expected a value for key " + std::string(key) +
                               " but the IPC call used a bytes payload");
    }
    if (!object->is_object()) {
        // A null payload counts as having no members: optional reads give nothing, required ones
        // report the missing key.
        if (object->is_null())
            return nullptr;
        throw invalid(key, "invalid type: " + json_decode::describe(*object) + ", expected a map");
    }
    auto it = object->find(key);
    return it == object->end() ? nullptr : &*it;
}

std::vector<std::uint8_t> CommandArgs::bytes(std::string_view key) const {
    const nlohmann::json* member = find(key);
    if (member != nullptr && member->is_binary())
        return member->get_binary();
    // An absent key also ends here, so that required words the error.
    return required(key, json_decode::bytes);
}

Error CommandArgs::invalid(std::string_view key, const std::string& reason) const {
    return Error("invalid args `" + std::string(key) + "` for command `" + command_ +
                 "`: " + reason);
}

}  // namespace lumora
