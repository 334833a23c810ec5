#include "messaging/encrypted_message.hpp"

#include <array>
#include <limits>

#include "messaging/json_record.hpp"

namespace lumora {
namespace {

constexpr std::array<std::string_view, 7> field_names = {
    "version", "sender_pk", "ephemeral_pk", "nonce", "ciphertext", "signature", "timestamp"};

}  // namespace

nlohmann::ordered_json envelope_to_json_value(const EncryptedMessage& envelope) {
    return {
        {"version", envelope.version},           {"sender_pk", envelope.sender_pk},
        {"ephemeral_pk", envelope.ephemeral_pk}, {"nonce", envelope.nonce},
        {"ciphertext", envelope.ciphertext},     {"signature", envelope.signature},
        {"timestamp", envelope.timestamp},
    };
}

std::string envelope_to_json_text(const EncryptedMessage& envelope) {
    return envelope_to_json_value(envelope).dump();
}

EncryptedMessage envelope_from_json_value(const nlohmann::json& value) {
    using namespace json_record;
    const auto fields = field_values(value, field_names);
    return EncryptedMessage{
        .version = static_cast<std::uint8_t>(read_integer(*fields[0], field_names[0], 0, 255)),
        .sender_pk = read_string(*fields[1], field_names[1]),
        .ephemeral_pk = read_string(*fields[2], field_names[2]),
        .nonce = read_string(*fields[3], field_names[3]),
        .ciphertext = read_string(*fields[4], field_names[4]),
        .signature = read_string(*fields[5], field_names[5]),
        .timestamp =
            read_integer(*fields[6], field_names[6], std::numeric_limits<std::int64_t>::min(),
                         std::numeric_limits<std::int64_t>::max()),
    };
}

EncryptedMessage envelope_from_json_text(std::string_view text) {
    return envelope_from_json_value(json_record::parse_text(text, field_names));
}

}  // namespace lumora
