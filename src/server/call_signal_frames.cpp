/*
 * Turns the peer's call frames into page events. Offers and answers pass through with_verdict,
 * which copies the frame and adds what verdict finds out about its description. verdict runs the
 * signature check first, then asks the process-wide call id ledger whether the id is new or
 * expected, and at last records the sender as one that signs. ICE candidates and hang-ups go to
 * the page without any of this.
 */
#include "server/call_signal_frames.hpp"

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "app/app.hpp"
#include "app/frame_handlers.hpp"
#include "app/identity.hpp"
#include "app/ui_event_payloads.hpp"
#include "app/windows.hpp"
#include "common/clock.hpp"
#include "common/json_member.hpp"
#include "server/call_id_ledger.hpp"
#include "server/call_signature.hpp"
#include "storage/call_signers.hpp"
#include "storage/storage.hpp"

namespace lumora {
namespace {

using nlohmann::json;

// Empty while no identity is loaded; verdict then refuses, since there is no key the description
// could be addressed to.
std::string own_public_key(App& app) {
    const auto identity = app.app_state().identity.lock();
    return identity->has_value() ? (*identity)->public_key_base58() : std::string();
}

const char* verdict(App& app, const std::string& sender, CallDescriptionKind kind,
                    const json& description) {
    const std::string own_key = own_public_key(app);
    if (own_key.empty())
        return "refused";
    // The roles follow the kind: an incoming offer makes the sender the caller, an incoming answer
    // makes the sender the callee.
    const CallParties parties = kind == CallDescriptionKind::offer
                                    ? CallParties{.caller_key = sender, .callee_key = own_key}
                                    : CallParties{.caller_key = own_key, .callee_key = sender};
    // One reading of the clock serves both the signature window and the ledger.
    const std::int64_t now = unix_now();
    const auto checked = check_call_description(kind, parties, description, now);
    if (checked.check == CallSignatureCheck::absent)
        return is_call_signer(*app.app_state().storage.lock(), sender) ? "refused" : "unsigned";
    if (checked.check == CallSignatureCheck::invalid)
        return "refused";
    // The ledger is asked only after the signature holds, so a forged description cannot use up a
    // call id. The lambda also ends the ledger's lock before the storage is locked below.
    const bool first_sight = [&] {
        auto ledger = process_call_ids().lock();
        return kind == CallDescriptionKind::offer
                   ? ledger->first_offer(sender, checked.call_id, now)
                   : ledger->take_answer(sender, checked.call_id, now);
    }();
    if (!first_sight)
        return "refused";
    remember_call_signer(*app.app_state().storage.lock(), sender);
    return "verified";
}

json with_verdict(App& app, const json& payload, const std::string& sender,
                  CallDescriptionKind kind) {
    // A verdict member that came with the frame is overwritten below, so the page only sees the
    // one worked out here.
    json event = payload;
    const auto data = payload.find("data");
    event["verdict"] = verdict(app, sender, kind, data != payload.end() ? *data : json());
    return event;
}

void call_invite(const std::shared_ptr<App>& app, std::string_view, const json& payload) {
    const std::string sender = text_member(payload, "from_pk");
    if (sender.empty() || !app->app_state().storage.lock()->is_known_unblocked_contact(sender))
        return;
    json event = with_verdict(*app, payload, sender, CallDescriptionKind::offer);
    // The page draws an incoming call in the main window alone (a chat pop-out
    // has no call overlay), so a call that rings brings that window forward,
    // over a pop-out the user may be looking at.
    if (event["verdict"] != "refused")
        show_main_window(*app);
    emit_to_ui(*app, page_events::call_invite, {.frame = std::move(event)});
}

void call_answer(const std::shared_ptr<App>& app, std::string_view, const json& payload) {
    const std::string sender = text_member(payload, "from_pk");
    if (sender.empty())
        return;
    // No window is raised here, unlike for an invitation.
    emit_to_ui(*app, page_events::call_answer,
               {.frame = with_verdict(*app, payload, sender, CallDescriptionKind::answer)});
}

}  // namespace

void register_call_signal_frames(FrameHandlers& frames) {
    frames.add("call_invite", call_invite);
    frames.add("call_answer", call_answer);
    frames.add_pass_through("call_ice", page_events::call_ice);
    frames.add_pass_through("call_hangup", page_events::call_hangup);
}

}  // namespace lumora
