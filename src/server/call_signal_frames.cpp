#include "server/call_signal_frames.hpp"

#include <nlohmann/json.hpp>
#include <string>

#include "app/app.hpp"
#include "app/frame_handlers.hpp"
#include "app/ui_event_payloads.hpp"
#include "common/json_member.hpp"
#include "server/call_signature.hpp"
#include "storage/storage.hpp"

namespace lumora {
namespace {

using nlohmann::json;

// The page reads `verified`, and tells a description that was not signed from
// one whose signature failed by the `signature` member it still holds.
json with_verdict(const json& payload, const std::string& sender, CallDescriptionKind kind) {
    json event = payload;
    const auto data = payload.find("data");
    event["verified"] = data != payload.end() &&
                        check_call_description(sender, kind, *data) == CallSignatureCheck::valid;
    return event;
}

void call_invite(const std::shared_ptr<App>& app, std::string_view, const json& payload) {
    const std::string sender = text_member(payload, "from_pk");
    if (sender.empty() || !app->app_state().storage.lock()->is_known_unblocked_contact(sender))
        return;
    emit_to_ui(*app, page_events::call_invite,
               {.frame = with_verdict(payload, sender, CallDescriptionKind::offer)});
}

void call_answer(const std::shared_ptr<App>& app, std::string_view, const json& payload) {
    const std::string sender = text_member(payload, "from_pk");
    if (sender.empty())
        return;
    emit_to_ui(*app, page_events::call_answer,
               {.frame = with_verdict(payload, sender, CallDescriptionKind::answer)});
}

}  // namespace

void register_call_signal_frames(FrameHandlers& frames) {
    frames.add("call_invite", call_invite);
    frames.add("call_answer", call_answer);
    frames.add_pass_through("call_ice", page_events::call_ice);
    frames.add_pass_through("call_hangup", page_events::call_hangup);
}

}  // namespace lumora
