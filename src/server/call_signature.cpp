#include "server/call_signature.hpp"

#include <sodium.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/identity.hpp"
#include "common/base58_text.hpp"
#include "common/base64.hpp"
#include "common/error.hpp"

namespace lumora {
namespace {

using nlohmann::json;

constexpr const char* signature_member = "signature";

// Ends in a zero byte, which no SDP holds, so context and SDP cannot shift
// into each other.
std::string_view context_text(CallDescriptionKind kind) {
    using namespace std::string_view_literals;
    return kind == CallDescriptionKind::offer ? "Lumora call offer v1\0"sv
                                              : "Lumora call answer v1\0"sv;
}

const std::string* sdp_text(const json& description) {
    if (!description.is_object())
        return nullptr;
    const auto it = description.find("sdp");
    return it != description.end() && it->is_string() ? &it->get_ref<const std::string&>()
                                                      : nullptr;
}

std::vector<std::uint8_t> signed_bytes(CallDescriptionKind kind, const std::string& sdp) {
    const std::string_view context = context_text(kind);
    std::vector<std::uint8_t> bytes(context.begin(), context.end());
    bytes.insert(bytes.end(), sdp.begin(), sdp.end());
    return bytes;
}

}  // namespace

json sign_call_description(const Identity& identity, CallDescriptionKind kind,
                           const json& description) {
    const std::string* sdp = sdp_text(description);
    if (sdp == nullptr)
        throw Error("The session description has no sdp text");
    json signed_description = description;
    signed_description[signature_member] = base64_encode(identity.sign(signed_bytes(kind, *sdp)));
    return signed_description;
}

CallSignatureCheck check_call_description(std::string_view sender_key, CallDescriptionKind kind,
                                          const json& description) {
    if (!description.is_object() || !description.contains(signature_member))
        return CallSignatureCheck::absent;
    const std::string* sdp = sdp_text(description);
    const auto& signature_value = description[signature_member];
    if (sdp == nullptr || !signature_value.is_string())
        return CallSignatureCheck::invalid;
    const auto signature = base64_decode(signature_value.get_ref<const std::string&>());
    if (!signature || signature->size() != crypto_sign_BYTES)
        return CallSignatureCheck::invalid;
    std::vector<std::uint8_t> public_key;
    try {
        public_key = decode_base58_text(sender_key);
    } catch (const Error&) {
        return CallSignatureCheck::invalid;
    }
    if (public_key.size() != crypto_sign_PUBLICKEYBYTES)
        return CallSignatureCheck::invalid;
    const auto message = signed_bytes(kind, *sdp);
    return crypto_sign_verify_detached(signature->data(), message.data(), message.size(),
                                       public_key.data()) == 0
               ? CallSignatureCheck::valid
               : CallSignatureCheck::invalid;
}

}  // namespace lumora
