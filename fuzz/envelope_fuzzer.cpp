// A sealed message as a peer sends it, through the envelope reader and the
// opening of the cipher with the user's key: a refusal is lumora::Error from the
// reader and CipherError from the cipher, and what is read is written back as
// text that reads as the same envelope.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/error.hpp"
#include "fuzz_check.hpp"
#include "messaging/encrypted_message.hpp"
#include "messaging/message_cipher.hpp"
#include "support/test_keys.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumora;
    // The seeds are sealed for this key (RFC 8032's first seed), mostly by the second.
    static const testing::SecretKey own_secret = testing::secret_key_from_seed(testing::seed_one);

    EncryptedMessage envelope;
    try {
        envelope =
            envelope_from_json_text(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const Error&) {
        return 0;
    }
    fuzzing::require(envelope_from_json_text(envelope_to_json_text(envelope)) == envelope,
                     "an envelope reads back as written");
    try {
        decrypt_message(own_secret, envelope);
    } catch (const CipherError&) {
    }
    return 0;
}
