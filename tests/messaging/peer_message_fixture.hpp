#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "messaging/encrypted_message.hpp"
#include "messaging/message_cipher.hpp"
#include "messaging/peer_message_handler.hpp"
#include "support/command_fixture.hpp"

namespace lumora::testing {

inline std::string key_of(const SecretKey& secret) {
    const Identity identity =
        Identity::from_seed(std::span<const std::uint8_t, 32>(secret.data(), 32));
    return identity.public_key_base58();
}

// The user with an identity, Bob as an online contact and the direct chat with
// him; envelopes reach the peer message handler as the frame handler reads them.
class PeerMessageTest : public MessagingCommandTest {
  protected:
    void SetUp() override {
        start_with_identity();
        Contact contact;
        contact.public_key = key_of(bob);
        contact.nickname = "bob";
        contact.status = "online";
        storage()->upsert_contact(contact);
        chat_ = storage()->get_or_create_direct_chat(key_of(bob));
    }

    EncryptedMessage sealed(const Bytes& plaintext, const SecretKey& from = bob,
                            const std::string& to = own_key()) {
        return encrypt_message(from, to, plaintext);
    }
    void receive(const EncryptedMessage& envelope) {
        handle_peer_message(app(), IncomingEnvelope{.envelope = envelope, .service_ids = {}});
    }
    std::vector<StoredMessage> messages() { return storage()->list_messages(chat_, -1); }

    std::int64_t chat_ = 0;
};

}  // namespace lumora::testing
