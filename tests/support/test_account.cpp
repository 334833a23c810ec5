/*
 * Creates signing identities and logs them in over the server's REST interface, and offers bounded
 * or filtering waits for sockets and frames. A log-in fetches a challenge, signs its decoded bytes
 * with the identity's secret key and trades the signature for a token.
 */
#include "support/test_account.hpp"

#include <stdexcept>
#include <thread>

#include "common/base58.hpp"
#include "common/hex.hpp"
#include "support/http_client.hpp"

namespace lumora::testing {

TestIdentity::TestIdentity() {
    // sodium_init() returns 1 when the library is already initialised, so only a negative result
    // is a failure and many identities can be made.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium failed to start");
    std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> public_bytes{};
    crypto_sign_keypair(public_bytes.data(), secret_key.data());
    public_key = base58_encode(public_bytes);
}

std::string TestIdentity::sign_challenge(const std::string& challenge_hex) const {
    // The signature covers the decoded bytes, not the hex text: "0aff" is signed as two bytes.
    const auto message = hex_decode(challenge_hex);
    if (!message)
        throw std::runtime_error("challenge is not hex");
    std::array<std::uint8_t, crypto_sign_BYTES> signature{};
    crypto_sign_detached(signature.data(), nullptr, message->data(), message->size(),
                         secret_key.data());
    return hex_encode(signature);
}

devserver::DevServerOptions test_server_options() {
    devserver::DevServerOptions options;
    options.ping_interval = std::chrono::seconds(0);
    options.clock_start = 1'700'000'000;
    return options;
}

bool wait_for_connections(const devserver::DevServer& server, std::size_t count) {
    for (int attempt = 0; attempt < 2000; ++attempt) {
        // The count must match exactly, so sockets left from earlier steps have to be included.
        // The 2000 sleeps of 1 ms make the limit at least two seconds.
        if (server.connections().size() == count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

std::optional<nlohmann::json> next_event(TestSocket& socket, const std::string& type) {
    // Skipped frames are consumed, so a later call cannot find them; ask for events in the order
    // they arrive. The result is empty once the socket yields no more text.
    while (auto text = socket.next_text()) {
        const auto frame = nlohmann::json::parse(*text);
        if (frame.at("type") == type)
            return frame.at("payload");
    }
    return std::nullopt;
}

std::string log_in(const devserver::DevServer& server, const TestIdentity& identity,
                   const std::string& ca_file) {
    // The status is not checked here: a refusal without a "challenge" field surfaces as a JSON
    // exception from at().
    const auto challenge = post_json(server.rest_base(), "/api/v1/auth/challenge",
                                     {{"public_key", identity.public_key}}, "", ca_file)
                               .json()
                               .at("challenge")
                               .get<std::string>();
    const HttpResult verified = post_json(server.rest_base(), "/api/v1/auth/verify",
                                          {{"public_key", identity.public_key},
                                           {"challenge", challenge},
                                           {"signature", identity.sign_challenge(challenge)}},
                                          "", ca_file);
    if (verified.status != 200)
        throw std::runtime_error("login failed: " + verified.body);
    return verified.json().at("token").get<std::string>();
}

}  // namespace lumora::testing
