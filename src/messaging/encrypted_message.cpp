/*
 * Converts a sealed message to and from JSON through its one field table, so writing and reading,
 * as text or as value, agree on field names and order.
 */
#include "messaging/encrypted_message.hpp"

#include "common/json_record.hpp"

namespace lumora {

nlohmann::ordered_json envelope_to_json_value(const EncryptedMessage& envelope) {
    return json_record::write(envelope);
}

std::string envelope_to_json_text(const EncryptedMessage& envelope) {
    return envelope_to_json_value(envelope).dump();
}

EncryptedMessage envelope_from_json_value(const nlohmann::json& value) {
    return json_record::read<EncryptedMessage>(value);
}

EncryptedMessage envelope_from_json_text(std::string_view text) {
    return json_record::parse<EncryptedMessage>(text);
}

}  // namespace lumora
