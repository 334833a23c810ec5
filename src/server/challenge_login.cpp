/*
 * Trades a challenge from the service for a session token in two POST requests. The first sends
 * the public key and gets a hexadecimal challenge; the second sends the challenge back with a
 * signature over its decoded bytes. Each answer is read as JSON and must hold its text at the top
 * level. A step that finds nothing usable throws, so a token is returned only when both requests
 * went through.
 */
#include "server/challenge_login.hpp"

#include <cctype>
#include <nlohmann/json.hpp>
#include <optional>

#include "common/error.hpp"
#include "common/hex.hpp"
#include "server/rest_call.hpp"
#include "server/server_client.hpp"

namespace lumora {
namespace {

// Why a text is no hexadecimal byte string, for the error text.
std::string hex_fault(const std::string& text) {
    // Meant for text that hex_decode has already turned down. The length is looked at first, so
    // "xyz" is reported as odd and not for its "x", while "0g" gives "Invalid character 'g' at
    // position 1".
    if (text.size() % 2 != 0)
        return "Odd number of digits";
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The cast matters: std::isxdigit is undefined for negative values, which a plain char can
        // have for bytes above 127.
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) {
            return "Invalid character '" + text.substr(i, 1) + "' at position " + std::to_string(i);
        }
    }
    return "Invalid hexadecimal text";
}

// One set of texts for each request, used both for the call and for reading its answer, so an
// error tells which of the two steps failed.
constexpr RestTexts challenge_texts{.transport = "Challenge request failed",
                                    .refusal_form = RefusalForm::status_and_body,
                                    .refusal = "Challenge error",
                                    .parse = "Challenge parse error"};
constexpr RestTexts verify_texts{.transport = "Verify request failed",
                                 .refusal_form = RefusalForm::status_and_body,
                                 .refusal = "Auth verify error",
                                 .parse = "Auth response parse error"};

// A string member at the top level of an answer (no `data` wrapper).
std::optional<std::string> top_level_string(const nlohmann::json& answer, const char* member) {
    // Nothing is returned for a missing member, one that is no text, or an answer that is no
    // object; the caller turns each into its own error. An empty text counts as found.
    if (!answer.is_object())
        return std::nullopt;
    const auto it = answer.find(member);
    if (it == answer.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

boost::asio::awaitable<std::string> exchange_challenge(ServerClient& client,
                                                       const Identity& identity) {
    const std::string public_key = identity.public_key_base58();

    // Bodies are built before the co_await: GCC 12 cannot keep an initializer
    // list's array alive across one.
    RestCall challenge_request{"POST", client.url("/api/v1/auth/challenge"),
                               nlohmann::json{{"public_key", public_key}}, false};
    const HttpResponse challenge_answer =
        co_await call_service(client, std::move(challenge_request), challenge_texts);
    const nlohmann::json challenge_json = read_json(challenge_answer, challenge_texts);
    const auto found_challenge = top_level_string(challenge_json, "challenge");
    if (!found_challenge)
        throw Error("No challenge in response");
    // The text is kept beside the decoded bytes because both are needed: the bytes are signed, the
    // text goes back just as it came.
    const std::string& challenge = *found_challenge;
    const auto challenge_bytes = hex_decode(challenge);
    if (!challenge_bytes)
        throw Error("Invalid challenge hex: " + hex_fault(challenge));
    // Must stay ahead of the signing. A challenge of 118 digits decodes to 59 bytes and passes;
    // one of 120 digits gives 60 and is refused before the identity key is used.
    if (challenge_bytes->size() > max_challenge_bytes)
        throw Error("Invalid challenge length");

    const Identity::Signature signature = identity.sign(*challenge_bytes);
    // The signature travels as hexadecimal here, whereas call descriptions carry theirs in base64.
    RestCall verify_request{"POST", client.url("/api/v1/auth/verify"),
                            nlohmann::json{{"challenge", challenge},
                                           {"public_key", public_key},
                                           {"signature", hex_encode(signature)}},
                            false};
    const HttpResponse verify_answer =
        co_await call_service(client, std::move(verify_request), verify_texts);
    const nlohmann::json token_json = read_json(verify_answer, verify_texts);
    auto token = top_level_string(token_json, "token");
    if (!token)
        throw Error("No token in auth response");
    co_return std::move(*token);
}

}  // namespace lumora
