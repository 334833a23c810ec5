/*
 * Tests the signing and checking of call descriptions on their own, without a service or socket.
 * sign_call_description returns the description with call_id, signed_at and signature added;
 * check_call_description takes it together with the kind and parties the receiver expects and the
 * current time, and finds it valid, invalid or absent. Time is passed in as a number, so the edges
 * of the window can be tested to the second. The large table starts from one signed offer and
 * shows which changes break it.
 */
#include "server/call_signature.hpp"

#include <gtest/gtest.h>

#include "app/identity.hpp"
#include "common/base64.hpp"
#include "common/error.hpp"

namespace lumora {
namespace {

using nlohmann::json;

// Shared by the tests as the unsigned input. The line breaks belong to the SDP text and have to
// survive signing unchanged.
const json offer{{"type", "offer"}, {"sdp", "v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\n"}};
// A fixed moment in place of the clock, so that results do not depend on when or how fast the
// tests run.
constexpr std::int64_t signed_at = 1'800'000'000;

TEST(CallSignature, ADescriptionChecksOnlyForTheCallItWasSignedFor) {
    const Identity caller = Identity::generate();
    const Identity callee = Identity::generate();
    const Identity other = Identity::generate();
    const CallParties parties{.caller_key = caller.public_key_base58(),
                              .callee_key = callee.public_key_base58()};
    const std::string call_id = new_call_id();
    const json signed_offer = sign_call_description(caller, CallDescriptionKind::offer, parties,
                                                    call_id, signed_at, offer);
    EXPECT_EQ(signed_offer["type"], "offer");
    EXPECT_EQ(signed_offer["sdp"], offer["sdp"]);
    EXPECT_EQ(signed_offer["call_id"], call_id);
    EXPECT_EQ(signed_offer["signed_at"], signed_at);
    // An Ed25519 signature has 64 bytes. Asserted because byte 10 of the decoded signature is
    // changed below.
    ASSERT_EQ(base64_decode(signed_offer["signature"].get<std::string>())->size(), 64u);

    // Works on a copy, so the table's rows do not affect each other.
    const auto changed = [&](const char* member, json value) {
        json copy = signed_offer;
        copy[member] = std::move(value);
        return copy;
    };
    const auto without = [&](const char* member) {
        json copy = signed_offer;
        copy.erase(member);
        return copy;
    };
    // The bit is flipped in the decoded bytes, which are then encoded again. The text stays proper
    // base64 of the right length, so the signature check itself has to refuse it, not the
    // decoding.
    const std::string flipped_signature = [&] {
        auto bytes = *base64_decode(signed_offer["signature"].get<std::string>());
        bytes[10] ^= 1;
        return base64_encode(bytes);
    }();
    const auto with_parties = [](std::string caller_key, std::string callee_key) {
        return CallParties{.caller_key = std::move(caller_key),
                           .callee_key = std::move(callee_key)};
    };
    const struct {
        const char* name;
        // The parties as the receiver sees them. The description does not name them, so they have
        // to be supplied, and a wrong one makes the signature fail.
        CallParties expected;
        CallDescriptionKind kind;
        json description;
        // The checker's time. The window includes its last second: signed_at plus the window is
        // valid, one second more is stale. It reaches back as well, so a time too far ahead of the
        // checker's is refused.
        std::int64_t now;
        // absent is kept for descriptions with no signature at all, such as the plain offer or a
        // bare string. A signature that is there but unusable, like the number 7 or "AAAA", which
        // decodes to just three bytes, is invalid. The caller can thus tell a client that does not
        // sign from a description that was tampered with.
        CallSignatureCheck check;
    } cases[] = {
        {"as signed", parties, CallDescriptionKind::offer, signed_offer, signed_at,
         CallSignatureCheck::valid},
        {"within the window", parties, CallDescriptionKind::offer, signed_offer,
         signed_at + call_signature_window_seconds, CallSignatureCheck::valid},
        // Kept by the relay for later.
        {"stale", parties, CallDescriptionKind::offer, signed_offer,
         signed_at + call_signature_window_seconds + 1, CallSignatureCheck::invalid},
        {"from the future", parties, CallDescriptionKind::offer, signed_offer,
         signed_at - call_signature_window_seconds - 1, CallSignatureCheck::invalid},
        // Sent on by the relay to someone the caller never called.
        {"re-addressed", with_parties(parties.caller_key, other.public_key_base58()),
         CallDescriptionKind::offer, signed_offer, signed_at, CallSignatureCheck::invalid},
        // Relayed as if another contact called.
        {"other sender", with_parties(other.public_key_base58(), parties.callee_key),
         CallDescriptionKind::offer, signed_offer, signed_at, CallSignatureCheck::invalid},
        {"other call id", parties, CallDescriptionKind::offer, changed("call_id", new_call_id()),
         signed_at, CallSignatureCheck::invalid},
        {"other time", parties, CallDescriptionKind::offer, changed("signed_at", signed_at + 1),
         signed_at, CallSignatureCheck::invalid},
        // The media keys live in the SDP: one changed byte is refused.
        {"other sdp", parties, CallDescriptionKind::offer,
         changed("sdp", "v=0\r\no=- 1 2 IN IP4 127.0.0.2\r\n"), signed_at,
         CallSignatureCheck::invalid},
        {"an offer taken for an answer", parties, CallDescriptionKind::answer, signed_offer,
         signed_at, CallSignatureCheck::invalid},
        {"flipped bit", parties, CallDescriptionKind::offer,
         changed("signature", flipped_signature), signed_at, CallSignatureCheck::invalid},
        {"short signature", parties, CallDescriptionKind::offer, changed("signature", "AAAA"),
         signed_at, CallSignatureCheck::invalid},
        {"not base64", parties, CallDescriptionKind::offer, changed("signature", "not base64!"),
         signed_at, CallSignatureCheck::invalid},
        {"signature not text", parties, CallDescriptionKind::offer, changed("signature", 7),
         signed_at, CallSignatureCheck::invalid},
        {"no sdp", parties, CallDescriptionKind::offer, changed("sdp", nullptr), signed_at,
         CallSignatureCheck::invalid},
        {"no call id", parties, CallDescriptionKind::offer, without("call_id"), signed_at,
         CallSignatureCheck::invalid},
        {"call id not hex", parties, CallDescriptionKind::offer, changed("call_id", "not hex"),
         signed_at, CallSignatureCheck::invalid},
        {"call id too long", parties, CallDescriptionKind::offer,
         changed("call_id", std::string(max_call_id_length + 1, 'a')), signed_at,
         CallSignatureCheck::invalid},
        {"no time", parties, CallDescriptionKind::offer, without("signed_at"), signed_at,
         CallSignatureCheck::invalid},
        {"time as text", parties, CallDescriptionKind::offer,
         changed("signed_at", std::to_string(signed_at)), signed_at, CallSignatureCheck::invalid},
        {"no key", with_parties("", parties.callee_key), CallDescriptionKind::offer, signed_offer,
         signed_at, CallSignatureCheck::invalid},
        {"a key of no alphabet", with_parties("0OIl", parties.callee_key),
         CallDescriptionKind::offer, signed_offer, signed_at, CallSignatureCheck::invalid},
        {"unsigned", parties, CallDescriptionKind::offer, offer, signed_at,
         CallSignatureCheck::absent},
        {"no object", parties, CallDescriptionKind::offer, json("v=0"), signed_at,
         CallSignatureCheck::absent},
    };
    // Two rows turn on details of their text. "0OIl" consists of the four characters that base58
    // leaves out, so the key cannot be decoded. The overlong call id is made of "a", a hex digit,
    // so its length alone is at fault.
    for (const auto& c : cases) {
        const auto checked = check_call_description(c.kind, c.expected, c.description, c.now);
        EXPECT_EQ(checked.check, c.check) << c.name;
        // The id is handed out only with a valid signature. Otherwise it is empty, so an unproven
        // id cannot reach code that keeps track of calls.
        EXPECT_EQ(checked.call_id, c.check == CallSignatureCheck::valid ? call_id : "") << c.name;
    }
}

TEST(CallSignature, AnAnswerIsSignedByTheCalleeUnderItsOwnContext) {
    const Identity caller = Identity::generate();
    const Identity callee = Identity::generate();
    // The order stays caller, then callee for the answer too; the kind decides whose key the
    // signature is checked with.
    const CallParties parties{.caller_key = caller.public_key_base58(),
                              .callee_key = callee.public_key_base58()};
    const std::string call_id = new_call_id();
    // Uses the SDP of the offer, since the kind and not the text has to tell the two apart.
    const json answer{{"type", "answer"}, {"sdp", offer["sdp"]}};
    const json signed_answer = sign_call_description(callee, CallDescriptionKind::answer, parties,
                                                     call_id, signed_at, answer);
    EXPECT_EQ(check_call_description(CallDescriptionKind::answer, parties, signed_answer, signed_at)
                  .check,
              CallSignatureCheck::valid);
    // Signed by the caller, the same answer does not pass.
    const json by_caller = sign_call_description(caller, CallDescriptionKind::answer, parties,
                                                 call_id, signed_at, answer);
    // Signing does not compare the signer with the parties, so by_caller is made without an error.
    // The mismatch shows only here, where the callee's key is used.
    EXPECT_EQ(
        check_call_description(CallDescriptionKind::answer, parties, by_caller, signed_at).check,
        CallSignatureCheck::invalid);
}

TEST(CallSignature, ADescriptionWithoutSdpTextIsNotSigned) {
    const Identity caller = Identity::generate();
    const CallParties parties{.caller_key = caller.public_key_base58(), .callee_key = "x"};
    // Text instead of an object, an object without sdp, and an sdp that is a number. Signing
    // throws for each, so no description leaves without SDP text covered by its signature.
    for (const json& description : {json("v=0"), json{{"type", "offer"}}, json{{"sdp", 1}}})
        EXPECT_THROW(sign_call_description(caller, CallDescriptionKind::offer, parties,
                                           new_call_id(), signed_at, description),
                     Error)
            << description;
}

TEST(CallSignature, CallIdsAreFresh) {
    const std::string first = new_call_id();
    // Call ids are hex, so 32 characters stand for 16 random bytes, enough that two calls do not
    // share an id in practice.
    EXPECT_EQ(first.size(), 32u);
    EXPECT_NE(first, new_call_id());
}

}  // namespace
}  // namespace lumora
