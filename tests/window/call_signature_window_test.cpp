/*
 * Pushes call invitations in Alice's name straight to Bob's socket and checks which of them his
 * program lets ring. A real call, placed through the page and declined, supplies a genuine signed
 * offer; each case is then derived from that offer and, where it signs anew, from Alice's exported
 * identity. The verdict is read from the page events recorded in Bob's window, the visible outcome
 * from the call overlay and the toast counter. All cases run in one session, so each must close
 * its overlay before the next begins.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/identity.hpp"
#include "common/base58.hpp"
#include "common/clock.hpp"
#include "page_events.hpp"
#include "server/call_signature.hpp"
#include "two_people.hpp"

namespace lumora::testing {
namespace {

using nlohmann::json;

// Counts the toasts of an incoming call the page raises (window.__ringingToasts).
constexpr const char* count_ringing_toasts = R"(
    if (window.__ringingToasts === undefined) {
        window.__ringingToasts = 0;
        new MutationObserver((changes) => {
            for (const change of changes)
                for (const node of change.addedNodes)
                    if (node.textContent?.includes('Входящий звонок')) window.__ringingToasts += 1;
        }).observe(document.body, {childList: true, subtree: true});
    }
    return null;
)";

// Bob has taken a call from Alice once, so his program knows her as a contact
// who signs her calls. The service then pushes him invitations in her name made
// of what it could have kept or forged, as the relay of every call signal.
class CallSignatures : public TwoPeople {
  protected:
    // The event recorder and the toast counter go into Bob's page before any call is placed, since
    // neither can report what happened before it was installed.
    void SetUp() override {
        TwoPeople::SetUp();
        std::tie(alice_key_, bob_key_) = meet();
        bob_.driver().execute(record_events_script({"call-invite"}));
        bob_.driver().execute(count_ringing_toasts);
    }

    void TearDown() override { capture_both_screens("call-signatures"); }

    // Alice's identity, as she exported it: what signs a description as hers.
    Identity alices_identity() {
        const json exported = alice_.invoke("export_keys");
        const auto seed = base58_decode(exported.value("value", ""));
        // The size is checked before the span is built: a span of fixed extent made from a pointer
        // and a different length is undefined behaviour.
        if (!seed || seed->size() != Identity::seed_size)
            throw std::runtime_error("no identity exported: " + exported.dump());
        return Identity::from_seed(
            std::span<const std::uint8_t, Identity::seed_size>(seed->data(), Identity::seed_size));
    }

    // Pushes an invitation in Alice's name with that description to Bob's socket.
    void push_invitation(const json& description) {
        // The sender is Alice in each frame, so the cases differ only in the description under
        // `data`, which is passed on as given, signed or not.
        const json frame{
            {"type", "call_invite"},
            {"payload", {{"from_pk", alice_key_}, {"call_type", "audio"}, {"data", description}}}};
        service_.push_text(bob_key_, frame.dump());
    }

    // A running total since SetUp() that is not reset between cases, so it means something only
    // against a value read earlier.
    int ringing_toasts() { return bob_.driver().execute("return window.__ringingToasts"); }

    // The comparison is strict: with a count of 1 the script holds from the second toast on.
    static std::string ringing_toasts_over(int count) {
        return "return window.__ringingToasts > " + std::to_string(count);
    }

    std::string alice_key_, bob_key_;
};

// One function per case, from the offer Alice really sent and her identity.
struct ForgedInvitation {
    const char* name;
    // Selects the branch of the loop: true expects a verified verdict, an incoming overlay and a
    // new toast; false expects a refusal, an ended overlay with an error and no toast.
    bool rings;
    // Called in the loop right before the push, so a signing time taken from unix_now() counts
    // from that moment and not from when the table was built.
    std::function<json(const json& genuine, const Identity& alice, const std::string& bob_key)>
        description;
};

// Copies just these two fields, so the signature is left behind. The result serves both as the
// unsigned case and as the input for signing anew.
json plain_offer(const json& genuine) {
    return {{"type", genuine["type"]}, {"sdp", genuine["sdp"]}};
}

// Each call takes a new call id, so the result is no repeat of the genuine offer; the cases vary
// the callee and the signing time.
json signed_by(const Identity& alice, const std::string& callee, std::int64_t signed_at,
               const json& genuine) {
    return sign_call_description(
        alice, CallDescriptionKind::offer,
        CallParties{.caller_key = alice.public_key_base58(), .callee_key = callee}, new_call_id(),
        signed_at, plain_offer(genuine));
}

TEST_F(CallSignatures, AReplayedReaddressedStaleOrStrippedOfferIsRefusedAndDoesNotRing) {
    auto& a = alice_.driver();
    auto& b = bob_.driver();
    // A real call first, declined: Bob's program sees Alice sign.
    open_chat_with(alice_, bob_key_, "Борис");
    a.click(a.element("button[title='Голосовой звонок']"));
    b.click(b.element(call_overlay_of(alice_key_) + " button[title='Отклонить']", 20));
    // Both sides must be without an overlay here, because the loop below recognises a pushed
    // invitation by an overlay appearing.
    ASSERT_TRUE(b.wait_until("return document.querySelectorAll('.call-overlay').length === 0", 20));
    ASSERT_TRUE(a.wait_until("return document.querySelectorAll('.call-overlay').length === 0", 20));
    const json invitations = seen_events(bob_, "call-invite");
    // Exactly one recorded invitation makes sure that element 0 is the real call. Its verdict must
    // be "verified", or the later refusals would prove nothing about the changes made to it.
    ASSERT_EQ(invitations.size(), 1u) << invitations.dump();
    ASSERT_EQ(invitations[0]["verdict"], "verified") << invitations.dump();
    // Kept whole, signature included, so the replay case can send it back unchanged.
    const json genuine = invitations[0]["data"];
    const Identity alice = alices_identity();
    const std::string someone_else = Identity::generate().public_key_base58();

    const ForgedInvitation cases[] = {
        // Within the two minutes a description is good for, so refused as seen.
        {"the offer Bob already had, again", false,
         [](const json& genuine, const Identity&, const std::string&) { return genuine; }},
        {"an offer Alice signed for someone else", false,
         [&](const json& genuine, const Identity& alice, const std::string&) {
             // Signed now and by Alice, so the callee is all that is wrong. The captured key
             // outlives the table, as both are locals of this test and the key is declared first.
             return signed_by(alice, someone_else, unix_now(), genuine);
         }},
        {"an offer Alice signed three minutes ago", false,
         [](const json& genuine, const Identity& alice, const std::string& bob_key) {
             // 180 seconds is past the two-minute limit of 120, while the signer and the callee
             // are right.
             return signed_by(alice, bob_key, unix_now() - 180, genuine);
         }},
        {"her offer stripped of its signature", false,
         [](const json& genuine, const Identity&, const std::string&) {
             return plain_offer(genuine);
         }},
        // What tells that the route and the checks let a good one through.
        {"a fresh offer Alice signed for Bob", true,
         [](const json& genuine, const Identity& alice, const std::string& bob_key) {
             return signed_by(alice, bob_key, unix_now(), genuine);
         }},
    };
    for (const ForgedInvitation& forged : cases) {
        SCOPED_TRACE(forged.name);
        // Both counts are taken before the push. Taken after it, they could already include this
        // case's toast or event, and the waits for a greater number would not be met.
        const int toasts_before = ringing_toasts();
        const std::size_t seen_before = seen_events(bob_, "call-invite").size();
        push_invitation(forged.description(genuine, alice, bob_key_));
        // In the first pass this waits for the count to go from 1 to 2. Without it, back() below
        // could still be the event of the previous case.
        ASSERT_TRUE(b.wait_until(
            "return (window.__seenEvents ?? []).filter(e => e.event === 'call-invite').length > " +
                std::to_string(seen_before),
            20));
        EXPECT_EQ(seen_events(bob_, "call-invite").back()["verdict"],
                  forged.rings ? "verified" : "refused");
        const std::string overlay = call_overlay_of(alice_key_);
        // An overlay is expected for a refused invitation too; the branches tell the two apart by
        // its phase and its contents.
        ASSERT_TRUE(
            b.wait_until("return document.querySelector(\"" + overlay + "\") !== null", 10));
        if (forged.rings) {
            EXPECT_TRUE(b.wait_until(ringing_toasts_over(toasts_before), 10));
            EXPECT_EQ(b.execute("return document.querySelector(\"" + overlay + "\").dataset.phase"),
                      "incoming");
            // querySelector() gives null when nothing matches, which arrives as a JSON null and so
            // equals nullptr.
            EXPECT_EQ(b.execute("return document.querySelector(\"" + overlay + " .call-error\")"),
                      nullptr);
            b.click(b.element(overlay + " button[title='Отклонить']"));
        } else {
            EXPECT_TRUE(
                b.wait_until(shows_selector_with(overlay + " .call-error",
                                                 "Звонок отклонён: подпись не прошла проверку"),
                             10));
            EXPECT_EQ(b.execute("return document.querySelector(\"" + overlay + "\").dataset.phase"),
                      "ended");
            EXPECT_EQ(b.execute("return document.querySelector(\"" + overlay +
                                " button[title='Принять']\")"),
                      nullptr);
            // When no toast comes, this wait runs to its limit, which gives a late toast time to
            // show up; a single immediate check would miss it.
            EXPECT_FALSE(b.wait_until(ringing_toasts_over(toasts_before), 2));
            b.click(b.element(overlay + " button[title='Завершить']"));
        }
        // If the overlay stayed, the next pass would take it for its own and check the wrong
        // invitation.
        ASSERT_TRUE(
            b.wait_until("return document.querySelector(\"" + overlay + "\") === null", 10));
    }
}

}  // namespace
}  // namespace lumora::testing
