/*
 * Reads two kinds of channel frames into typed records and emits them to the page. A frame that
 * cannot be read, or fails a check, throws before the emit, so nothing of it reaches the page.
 */
#include "channels/channel_frames.hpp"

#include <nlohmann/json.hpp>
#include <string>

#include "app/frame_handlers.hpp"
#include "app/ui_event_payloads.hpp"
#include "channels/channel_records.hpp"
#include "common/error.hpp"

namespace lumora {
namespace {

using nlohmann::json;

// Only the post's own members reach the page, each of its type.
void channel_post(const std::shared_ptr<App>& app, std::string_view, const json& payload) {
    // The relayed frame holds only a reference, so the rewritten JSON needs a named local that
    // lives until the emit returns.
    const json post(json_record::write(json_record::read<ChannelPost>(payload)));
    emit_to_ui(*app, page_events::channel_post, RelayedFrame{post});
}

void channel_subscribers(const std::shared_ptr<App>& app, std::string_view, const json& payload) {
    const auto count = json_record::read<ChannelSubscribersPayload>(payload);
    // Zero is accepted, as a channel may have no subscribers.
    if (count.subscriber_count < 0 || count.channel_id.empty())
        throw Error("a subscriber count is a channel's and not below zero");
    emit_to_ui(*app, page_events::channel_subscribers, count);
}

}  // namespace

void register_channel_frames(FrameHandlers& frames) {
    frames.add("channel_post", channel_post);
    frames.add("channel_subscribers", channel_subscribers);
}

}  // namespace lumora
