#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>

#include "common/json_record_table.hpp"

namespace lumora {

// The sealed form of one message for one recipient. Keys are base58 text; nonce,
// ciphertext and signature are standard base64 with padding.
struct EncryptedMessage {
    std::uint8_t version = 1;
    std::string sender_pk;
    std::string ephemeral_pk;
    std::string nonce;
    std::string ciphertext;
    std::string signature;
    std::int64_t timestamp = 0;

    bool operator==(const EncryptedMessage&) const = default;
};

// Peers write the envelope as an object or as the array of its values in field order.
constexpr auto json_record_table(std::type_identity<EncryptedMessage>) {
    using namespace json_record;
    return table(Options{.array_form = true}, required("version", &EncryptedMessage::version),
                 required("sender_pk", &EncryptedMessage::sender_pk),
                 required("ephemeral_pk", &EncryptedMessage::ephemeral_pk),
                 required("nonce", &EncryptedMessage::nonce),
                 required("ciphertext", &EncryptedMessage::ciphertext),
                 required("signature", &EncryptedMessage::signature),
                 required("timestamp", &EncryptedMessage::timestamp));
}

// The fields in declared order, compact: the form stored and sent to peers.
std::string envelope_to_json_text(const EncryptedMessage& envelope);
// The same object as a value, to ride inside a larger JSON document.
nlohmann::ordered_json envelope_to_json_value(const EncryptedMessage& envelope);

// Accept an object with all seven fields (any order, each once, extra members ignored)
// or an array of the seven values in field order. Throw lumora::Error naming the fault.
EncryptedMessage envelope_from_json_text(std::string_view text);
EncryptedMessage envelope_from_json_value(const nlohmann::json& value);

}  // namespace lumora
