#include "server/call_signature.hpp"

#include <gtest/gtest.h>

#include "app/identity.hpp"
#include "common/base64.hpp"
#include "common/error.hpp"

namespace lumora {
namespace {

using nlohmann::json;

const json offer{{"type", "offer"}, {"sdp", "v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\n"}};

TEST(CallSignature, ASignedDescriptionChecksOnlyAsItWasSigned) {
    const Identity caller = Identity::generate();
    const Identity other = Identity::generate();
    const json signed_offer = sign_call_description(caller, CallDescriptionKind::offer, offer);
    EXPECT_EQ(signed_offer["type"], "offer");
    EXPECT_EQ(signed_offer["sdp"], offer["sdp"]);
    ASSERT_EQ(base64_decode(signed_offer["signature"].get<std::string>())->size(), 64u);

    const auto changed = [&](const char* member, json value) {
        json copy = signed_offer;
        copy[member] = std::move(value);
        return copy;
    };
    const std::string flipped_signature = [&] {
        auto bytes = *base64_decode(signed_offer["signature"].get<std::string>());
        bytes[10] ^= 1;
        return base64_encode(bytes);
    }();
    const struct {
        const char* name;
        std::string key;
        CallDescriptionKind kind;
        json description;
        CallSignatureCheck expected;
    } cases[] = {
        {"as signed", caller.public_key_base58(), CallDescriptionKind::offer, signed_offer,
         CallSignatureCheck::valid},
        // The media keys live in the SDP: one changed byte is refused.
        {"other sdp", caller.public_key_base58(), CallDescriptionKind::offer,
         changed("sdp", "v=0\r\no=- 1 2 IN IP4 127.0.0.2\r\n"), CallSignatureCheck::invalid},
        {"other signer", other.public_key_base58(), CallDescriptionKind::offer, signed_offer,
         CallSignatureCheck::invalid},
        {"an offer taken for an answer", caller.public_key_base58(), CallDescriptionKind::answer,
         signed_offer, CallSignatureCheck::invalid},
        {"flipped bit", caller.public_key_base58(), CallDescriptionKind::offer,
         changed("signature", flipped_signature), CallSignatureCheck::invalid},
        {"short signature", caller.public_key_base58(), CallDescriptionKind::offer,
         changed("signature", "AAAA"), CallSignatureCheck::invalid},
        {"not base64", caller.public_key_base58(), CallDescriptionKind::offer,
         changed("signature", "not base64!"), CallSignatureCheck::invalid},
        {"not text", caller.public_key_base58(), CallDescriptionKind::offer,
         changed("signature", 7), CallSignatureCheck::invalid},
        {"no sdp", caller.public_key_base58(), CallDescriptionKind::offer, changed("sdp", nullptr),
         CallSignatureCheck::invalid},
        {"no key", "", CallDescriptionKind::offer, signed_offer, CallSignatureCheck::invalid},
        {"a key of no alphabet", "0OIl", CallDescriptionKind::offer, signed_offer,
         CallSignatureCheck::invalid},
        {"unsigned", caller.public_key_base58(), CallDescriptionKind::offer, offer,
         CallSignatureCheck::absent},
        {"no object", caller.public_key_base58(), CallDescriptionKind::offer, json("v=0"),
         CallSignatureCheck::absent},
    };
    for (const auto& c : cases)
        EXPECT_EQ(check_call_description(c.key, c.kind, c.description), c.expected) << c.name;
}

TEST(CallSignature, AnswersAreSignedUnderTheirOwnContext) {
    const Identity callee = Identity::generate();
    const json answer{{"type", "answer"}, {"sdp", offer["sdp"]}};
    const json signed_answer = sign_call_description(callee, CallDescriptionKind::answer, answer);
    EXPECT_EQ(check_call_description(callee.public_key_base58(), CallDescriptionKind::answer,
                                     signed_answer),
              CallSignatureCheck::valid);
    // The same SDP signed as an offer has another signature.
    EXPECT_NE(signed_answer["signature"],
              sign_call_description(callee, CallDescriptionKind::offer, answer)["signature"]);
}

TEST(CallSignature, ADescriptionWithoutSdpTextIsNotSigned) {
    const Identity caller = Identity::generate();
    for (const json& description : {json("v=0"), json{{"type", "offer"}}, json{{"sdp", 1}}})
        EXPECT_THROW(sign_call_description(caller, CallDescriptionKind::offer, description), Error)
            << description;
}

}  // namespace
}  // namespace lumora
