/*
 * Signs and checks the session descriptions of calls. Both directions build the same byte string
 * in signed_bytes, so signing and checking agree only while its parts and their order stay the
 * same on both ends. The check goes from cheap to costly: the members' shape, the time window, the
 * lengths of signature and key, and the Ed25519 verification last. It keeps no state, so spotting
 * a repeated call id is left to the caller, who gets the id back from a valid check.
 */
#include "server/call_signature.hpp"

#include <sodium.h>

#include <array>
#include <string_view>
#include <vector>

#include "app/identity.hpp"
#include "common/base58_text.hpp"
#include "common/base64.hpp"
#include "common/error.hpp"
#include "common/hex.hpp"

namespace lumora {
namespace {

using nlohmann::json;

constexpr const char* signature_member = "signature";
constexpr const char* call_id_member = "call_id";
constexpr const char* signed_at_member = "signed_at";

// These texts are part of the signed bytes: changing one makes every peer with the former text
// fail the check.
std::string_view context_text(CallDescriptionKind kind) {
    return kind == CallDescriptionKind::offer ? "Lumora call offer v2" : "Lumora call answer v2";
}

// Points into `description`, so the result must not outlive it. Null stands for a missing member,
// one that is no text, and a description that is no object.
const std::string* text_member_of(const json& description, const char* name) {
    if (!description.is_object())
        return nullptr;
    const auto it = description.find(name);
    return it != description.end() && it->is_string() ? &it->get_ref<const std::string&>()
                                                      : nullptr;
}

// Each part ends in a zero byte, which none of them holds (keys are base58,
// the call id is checked, the time is decimal, SDP is text), so no part can
// shift into the next.
std::vector<std::uint8_t> signed_bytes(CallDescriptionKind kind, const CallParties& parties,
                                       const std::string& call_id, std::int64_t signed_at,
                                       const std::string& sdp) {
    // For call id "ab" and time 100 the middle of the result is the bytes of "ab", a zero, the
    // bytes of "100", a zero.
    std::vector<std::uint8_t> bytes;
    const std::string time = std::to_string(signed_at);
    for (std::string_view part : {context_text(kind), std::string_view(parties.caller_key),
                                  std::string_view(parties.callee_key), std::string_view(call_id),
                                  std::string_view(time), std::string_view(sdp)}) {
        bytes.insert(bytes.end(), part.begin(), part.end());
        bytes.push_back(0);
    }
    return bytes;
}

// Between 1 and 64 hexadecimal digits. This also keeps a zero byte out of the id, on which the
// separators in signed_bytes rely.
bool is_call_id(const std::string& text) {
    if (text.empty() || text.size() > max_call_id_length)
        return false;
    for (char c : text)
        if (hex_digit_value(c) < 0)
            return false;
    return true;
}

}  // namespace

// 16 bytes give 32 digits, well within the length is_call_id accepts.
std::string new_call_id() {
    std::array<std::uint8_t, 16> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    return hex_encode(bytes);
}

json sign_call_description(const Identity& identity, CallDescriptionKind kind,
                           const CallParties& parties, const std::string& call_id,
                           std::int64_t signed_at, const json& description) {
    const std::string* sdp = text_member_of(description, "sdp");
    if (sdp == nullptr)
        throw Error("The session description has no sdp text");
    // The caller's description stays untouched; the copy keeps its other members, and any earlier
    // values under the three names are replaced.
    json signed_description = description;
    signed_description[call_id_member] = call_id;
    signed_description[signed_at_member] = signed_at;
    signed_description[signature_member] =
        base64_encode(identity.sign(signed_bytes(kind, parties, call_id, signed_at, *sdp)));
    return signed_description;
}

CheckedCallDescription check_call_description(CallDescriptionKind kind, const CallParties& expected,
                                              const json& description, std::int64_t now) {
    const CheckedCallDescription invalid{.check = CallSignatureCheck::invalid, .call_id = {}};
    // Only a missing member counts as absent. A `signature` that is a number or null is present
    // and thus ends as invalid below, so it does not pass for an unsigned description.
    if (!description.is_object() || !description.contains(signature_member))
        return {.check = CallSignatureCheck::absent, .call_id = {}};
    const std::string* sdp = text_member_of(description, "sdp");
    const std::string* signature_text = text_member_of(description, signature_member);
    const std::string* call_id = text_member_of(description, call_id_member);
    const auto signed_at = description.find(signed_at_member);
    if (sdp == nullptr || signature_text == nullptr || call_id == nullptr ||
        !is_call_id(*call_id) || signed_at == description.end() || !signed_at->is_number_integer())
        return invalid;
    const auto time = signed_at->get<std::int64_t>();
    // Both ends are included: with `now` at 1000, times from 880 to 1120 pass and 879 or 1121 do
    // not.
    if (time < now - call_signature_window_seconds || time > now + call_signature_window_seconds)
        return invalid;
    const auto signature = base64_decode(*signature_text);
    // The verification below reads a fixed number of bytes from the pointer, so a shorter
    // signature must not reach it. The key's length is checked for the same reason.
    if (!signature || signature->size() != crypto_sign_BYTES)
        return invalid;
    // The kind decides whose key must have signed, which is the side that wrote the description.
    const std::string& signer_key =
        kind == CallDescriptionKind::offer ? expected.caller_key : expected.callee_key;
    std::vector<std::uint8_t> public_key;
    try {
        public_key = decode_base58_text(signer_key);
    } catch (const Error&) {
        return invalid;
    }
    if (public_key.size() != crypto_sign_PUBLICKEYBYTES)
        return invalid;
    // Built from the expected parties and not from keys in the description, so one signed for
    // another pair of keys fails here.
    const auto message = signed_bytes(kind, expected, *call_id, time, *sdp);
    if (crypto_sign_verify_detached(signature->data(), message.data(), message.size(),
                                    public_key.data()) != 0)
        return invalid;
    return {.check = CallSignatureCheck::valid, .call_id = *call_id};
}

}  // namespace lumora
