#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "devserver/dev_server.hpp"
#include "support/test_socket.hpp"

namespace lumora::testing {

// A fresh Ed25519 identity, as a client holds it.
struct TestIdentity {
    TestIdentity();

    std::string public_key;  // base58
    std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret_key{};

    // The lower-case hex signature over the bytes the hex challenge stands for.
    std::string sign_challenge(const std::string& challenge_hex) const;
};

// Quiet and deterministic: no keep-alive pings, the clock frozen at a fixed time.
devserver::DevServerOptions test_server_options();

// Logs the identity in by challenge and signature; answers the bearer token.
// A server in TLS mode needs the certificate to trust.
std::string log_in(const devserver::DevServer& server, const TestIdentity& identity,
                   const std::string& ca_file = "");

// Waits (bounded) until the service has registered this many live sockets: a client's
// handshake completes a moment before the service records the socket.
bool wait_for_connections(const devserver::DevServer& server, std::size_t count);

// The payload of the next frame of that type; frames of other types before it (presence
// notices, for example) are skipped.
std::optional<nlohmann::json> next_event(TestSocket& socket, const std::string& type);

}  // namespace lumora::testing
