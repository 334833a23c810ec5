/*
 * Fixes the JSON shape of the events sent to the page and ties each event name to one payload type
 * at compile time. A payload is a plain struct, its json_record_table overload names the JSON keys
 * of its members, and a PageEvent constant in page_events joins the type to the name. Senders pass
 * such a constant to emit_to_ui together with the value, as the tray code does. A new event with a
 * record of its own needs the struct, the table, the constant and an entry in `all`; without the
 * last, the check against the page does not see it.
 */
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>

#include "app/event_names.hpp"
#include "app/ui_events.hpp"
#include "common/json_record_table.hpp"

// Every event the native side sends every window, bound to its payload: a record declared
// here to the record kit (written with every member, an absent one as null unless it is
// omittable), a text,
// nothing, or a frame of the service relayed. The page's NativeEventMap
// (ui/src/native/events.ts) is checked against this list member by member. The media
// engine's events go to its own sink and downloads' to one window; they are not here.
namespace lumora {

// Reaches the page as {"retry_in": 5} when five seconds remain.
struct ServerConnectingPayload {
    // Seconds until the next try.
    std::int64_t retry_in = 0;
};

// The optional sender name is left out of the JSON altogether when it is empty, unlike the chat id
// in GroupLeftPayload, which is then written as null.
struct NewMessagePayload {
    std::int64_t chat_id = 0;
    std::int64_t msg_id = 0;
    std::string sender_pk;
    // Left out for a sticker.
    std::optional<std::string> sender_name;
    // Has no absent state: with nothing to show it is written as an empty string, and the key is
    // still there.
    std::string preview;
};

// The zero initialisers here and in the other records keep a member that a sender forgets from
// holding an indeterminate value; the page then gets 0.
struct MessageSentPayload {
    std::int64_t chat_id = 0;
    std::int64_t msg_id = 0;
};

// Carries no chat id, so the message id alone has to tell the page which message changed. The key
// is message_id here, but msg_id in the records for new and sent messages.
struct MessageEditedPayload {
    std::int64_t message_id = 0;
    std::string new_content;
};

// Only the id travels; nothing of the deleted message's text is sent along.
struct MessageDeletedPayload {
    std::int64_t message_id = 0;
};

struct OutboxUpdatedPayload {
    std::int64_t msg_id = 0;
    // Free text as far as this record goes: neither the struct nor its table limits the values.
    std::string status;
    std::int64_t chat_id = 0;
};

// One record serves both directions of the change: `action` tells them apart, and the other
// members identify the message, the emoji and the sender.
struct ReactionUpdatePayload {
    // "add" or "remove".
    std::string action;
    std::string emoji;
    std::int64_t message_id = 0;
    std::string sender_pk;
};

// A pin turned to the local chat; without a message kept here, message_id is null and the
// text and sender empty.
struct PinUpdatePayload {
    std::int64_t chat_id = 0;
    bool pinned = false;
    std::optional<std::int64_t> message_id;
    std::string text;
    std::string sender_key;
};

// Names the message by chat and message id and carries the poll beside them, so the page need not
// look for the ids inside the poll.
struct PollUpdatePayload {
    std::int64_t chat_id = 0;
    std::int64_t msg_id = 0;
    // The service's poll record as it came.
    nlohmann::json poll;
};

struct GroupLeftPayload {
    // Null when the group had no chat here.
    std::optional<std::int64_t> chat_id;
    // Written in both cases, so the page can still tell which group it was when chat_id is null.
    std::string group_id;
};

// Has only the group's own id; unlike GroupLeftPayload it names no local chat.
struct GroupDissolvedPayload {
    std::string group_id;
};

struct NudgePayload {
    std::string sender_pk;
};

// The key is called sender_pk here but pk in the accepted and status records. The names are part
// of what the page reads, so making them alike means changing the page too.
struct ContactRequestPayload {
    std::string sender_pk;
    std::string nickname;
};

struct ContactAcceptedPayload {
    std::string nickname;
    std::string pk;
};

// All four texts are written every time. One left unset arrives as an empty string, so the page
// cannot tell "not given" from "empty".
struct ContactStatusPayload {
    std::string avatar;
    std::string pk;
    std::string status;
    std::string status_text;
};

// A public channel's count of subscribers, as the service counted it.
struct ChannelSubscribersPayload {
    std::string channel_id;
    std::int64_t subscriber_count = 0;
};

// Several frame types share one event; the page tells them apart by `type`.
struct WrappedFramePayload {
    nlohmann::json payload;
    // Stands beside the payload and not inside it: {"type": "...", "payload": {...}}. The page can
    // choose by type before it looks into the payload.
    std::string type;
};

struct DownloadFinishedPayload {
    std::string path;
};

// Separate from the finished record: a failure carries a text and no path.
struct DownloadFailedPayload {
    std::string error;
};

// Why the web process ended: "crashed", "memory" (over its memory limit) or
// "terminated" (ended from outside the page).
struct PageRestoredPayload {
    std::string reason;
};

struct InvitationLinkPayload {
    std::string link;
};

struct OpenChatPayload {
    std::int64_t chat_id = 0;
};

// The type_identity argument holds no data; it only selects the overload for one record. An
// unqualified call finds it by argument-dependent lookup through the record type, so each table
// has to stay in the record's namespace. The using directive sits inside the function to keep the
// kit's short names out of everything that includes this header.
constexpr auto json_record_table(std::type_identity<ServerConnectingPayload>) {
    using namespace json_record;
    return table(Options{}, required("retry_in", &ServerConnectingPayload::retry_in));
}

// The quoted keys are what the page sees, and the member pointers are what the compiler checks.
// Renaming a member breaks the build here until the pointer follows, while a changed key compiles
// and shows only in the check against the page.
constexpr auto json_record_table(std::type_identity<NewMessagePayload>) {
    using namespace json_record;
    return table(Options{}, required("chat_id", &NewMessagePayload::chat_id),
                 required("msg_id", &NewMessagePayload::msg_id),
                 required("sender_pk", &NewMessagePayload::sender_pk),
                 omittable("sender_name", &NewMessagePayload::sender_name),
                 required("preview", &NewMessagePayload::preview));
}

constexpr auto json_record_table(std::type_identity<MessageSentPayload>) {
    using namespace json_record;
    return table(Options{}, required("chat_id", &MessageSentPayload::chat_id),
                 required("msg_id", &MessageSentPayload::msg_id));
}

constexpr auto json_record_table(std::type_identity<MessageEditedPayload>) {
    using namespace json_record;
    return table(Options{}, required("message_id", &MessageEditedPayload::message_id),
                 required("new_content", &MessageEditedPayload::new_content));
}

constexpr auto json_record_table(std::type_identity<MessageDeletedPayload>) {
    using namespace json_record;
    return table(Options{}, required("message_id", &MessageDeletedPayload::message_id));
}

// The keys repeat the member names. A member added to the struct but not to its table is not named
// to the record kit.
constexpr auto json_record_table(std::type_identity<OutboxUpdatedPayload>) {
    using namespace json_record;
    return table(Options{}, required("msg_id", &OutboxUpdatedPayload::msg_id),
                 required("status", &OutboxUpdatedPayload::status),
                 required("chat_id", &OutboxUpdatedPayload::chat_id));
}

constexpr auto json_record_table(std::type_identity<ReactionUpdatePayload>) {
    using namespace json_record;
    return table(Options{}, required("action", &ReactionUpdatePayload::action),
                 required("emoji", &ReactionUpdatePayload::emoji),
                 required("message_id", &ReactionUpdatePayload::message_id),
                 required("sender_pk", &ReactionUpdatePayload::sender_pk));
}

// `optional` keeps the key and writes null: a pin without a local message gives "message_id": null
// together with empty "text" and "sender_key".
constexpr auto json_record_table(std::type_identity<PinUpdatePayload>) {
    using namespace json_record;
    return table(Options{}, required("chat_id", &PinUpdatePayload::chat_id),
                 required("pinned", &PinUpdatePayload::pinned),
                 optional("message_id", &PinUpdatePayload::message_id),
                 required("text", &PinUpdatePayload::text),
                 required("sender_key", &PinUpdatePayload::sender_key));
}

// The poll is a ready JSON value nested as it is, so its inner keys are not described by a table
// here. A poll never assigned is null.
constexpr auto json_record_table(std::type_identity<PollUpdatePayload>) {
    using namespace json_record;
    return table(Options{}, required("chat_id", &PollUpdatePayload::chat_id),
                 required("msg_id", &PollUpdatePayload::msg_id),
                 required("poll", &PollUpdatePayload::poll));
}

// For a group without a local chat this gives {"chat_id": null, "group_id": "..."}.
constexpr auto json_record_table(std::type_identity<GroupLeftPayload>) {
    using namespace json_record;
    return table(Options{}, optional("chat_id", &GroupLeftPayload::chat_id),
                 required("group_id", &GroupLeftPayload::group_id));
}

constexpr auto json_record_table(std::type_identity<GroupDissolvedPayload>) {
    using namespace json_record;
    return table(Options{}, required("group_id", &GroupDissolvedPayload::group_id));
}

constexpr auto json_record_table(std::type_identity<NudgePayload>) {
    using namespace json_record;
    return table(Options{}, required("sender_pk", &NudgePayload::sender_pk));
}

constexpr auto json_record_table(std::type_identity<ContactRequestPayload>) {
    using namespace json_record;
    return table(Options{}, required("sender_pk", &ContactRequestPayload::sender_pk),
                 required("nickname", &ContactRequestPayload::nickname));
}

constexpr auto json_record_table(std::type_identity<ContactAcceptedPayload>) {
    using namespace json_record;
    return table(Options{}, required("nickname", &ContactAcceptedPayload::nickname),
                 required("pk", &ContactAcceptedPayload::pk));
}

constexpr auto json_record_table(std::type_identity<ContactStatusPayload>) {
    using namespace json_record;
    return table(Options{}, required("avatar", &ContactStatusPayload::avatar),
                 required("pk", &ContactStatusPayload::pk),
                 required("status", &ContactStatusPayload::status),
                 required("status_text", &ContactStatusPayload::status_text));
}

constexpr auto json_record_table(std::type_identity<ChannelSubscribersPayload>) {
    using namespace json_record;
    return table(Options{}, required("channel_id", &ChannelSubscribersPayload::channel_id),
                 required("subscriber_count", &ChannelSubscribersPayload::subscriber_count));
}

// Shared by the four events bound to WrappedFramePayload below, so a changed key changes all of
// them at once.
constexpr auto json_record_table(std::type_identity<WrappedFramePayload>) {
    using namespace json_record;
    return table(Options{}, required("payload", &WrappedFramePayload::payload),
                 required("type", &WrappedFramePayload::type));
}

constexpr auto json_record_table(std::type_identity<DownloadFinishedPayload>) {
    using namespace json_record;
    return table(Options{}, required("path", &DownloadFinishedPayload::path));
}

constexpr auto json_record_table(std::type_identity<DownloadFailedPayload>) {
    using namespace json_record;
    return table(Options{}, required("error", &DownloadFailedPayload::error));
}

// For example {"reason": "memory"}.
constexpr auto json_record_table(std::type_identity<PageRestoredPayload>) {
    using namespace json_record;
    return table(Options{}, required("reason", &PageRestoredPayload::reason));
}

constexpr auto json_record_table(std::type_identity<InvitationLinkPayload>) {
    using namespace json_record;
    return table(Options{}, required("link", &InvitationLinkPayload::link));
}

// The page gets an object, {"chat_id": 7}, and not the bare number, as with the other records.
constexpr auto json_record_table(std::type_identity<OpenChatPayload>) {
    using namespace json_record;
    return table(Options{}, required("chat_id", &OpenChatPayload::chat_id));
}

namespace page_events {

// The three NoPayload events tell the page by their name alone. The constants are inline, so the
// files that include this header share one object for each event.
inline constexpr PageEvent<NoPayload> server_authenticated{events::server_authenticated};
// The connection event that does carry data: the wait before the next try.
inline constexpr PageEvent<ServerConnectingPayload> server_connecting{events::server_connecting};
inline constexpr PageEvent<NoPayload> server_connected{events::server_connected};
inline constexpr PageEvent<NoPayload> server_disconnected{events::server_disconnected};
inline constexpr PageEvent<NewMessagePayload> new_message{events::new_message};
inline constexpr PageEvent<MessageSentPayload> message_sent{events::message_sent};
inline constexpr PageEvent<MessageEditedPayload> message_edited{events::message_edited};
inline constexpr PageEvent<MessageDeletedPayload> message_deleted{events::message_deleted};
inline constexpr PageEvent<OutboxUpdatedPayload> outbox_updated{events::outbox_updated};
inline constexpr PageEvent<ReactionUpdatePayload> reaction_update{events::reaction_update};
// A RelayedFrame has no table in this header: its keys are those of the frame, so a change in the
// service's frame reaches the page without a change here.
inline constexpr PageEvent<RelayedFrame> read_receipt_server{events::read_receipt_server};
inline constexpr PageEvent<PinUpdatePayload> pin_update{events::pin_update};
inline constexpr PageEvent<PollUpdatePayload> poll_update{events::poll_update};
inline constexpr PageEvent<GroupLeftPayload> group_left{events::group_left};
inline constexpr PageEvent<GroupDissolvedPayload> group_dissolved{events::group_dissolved};
inline constexpr PageEvent<RelayedFrame> gift_received{events::gift_received};
inline constexpr PageEvent<NudgePayload> nudge{events::nudge};
inline constexpr PageEvent<ContactRequestPayload> contact_request{events::contact_request};
inline constexpr PageEvent<ContactAcceptedPayload> contact_accepted{events::contact_accepted};
inline constexpr PageEvent<ContactStatusPayload> contact_status{events::contact_status};
inline constexpr PageEvent<RelayedFrame> typing{events::typing};
// The frame with `verdict` added: "verified", "unsigned" or "refused"
// (server/call_signal_frames.hpp).
inline constexpr PageEvent<RelayedFrame> call_invite{events::call_invite};
// Bound to the same payload type as the invitation, but the note on an added verdict stands at the
// invitation only.
inline constexpr PageEvent<RelayedFrame> call_answer{events::call_answer};
inline constexpr PageEvent<RelayedFrame> call_ice{events::call_ice};
inline constexpr PageEvent<RelayedFrame> call_hangup{events::call_hangup};
// The post as the channel's record reads it, written again.
inline constexpr PageEvent<RelayedFrame> channel_post{events::channel_post};
inline constexpr PageEvent<ChannelSubscribersPayload> channel_subscribers{
    events::channel_subscribers};
// The org events from here to org_member_joined carry a frame directly; the task and meeting
// events after them wrap it with its type.
inline constexpr PageEvent<RelayedFrame> org_typing{events::org_typing};
inline constexpr PageEvent<RelayedFrame> org_message{events::org_message};
inline constexpr PageEvent<RelayedFrame> org_message_updated{events::org_message_updated};
inline constexpr PageEvent<RelayedFrame> org_message_deleted{events::org_message_deleted};
inline constexpr PageEvent<RelayedFrame> org_reaction{events::org_reaction};
inline constexpr PageEvent<RelayedFrame> org_pin_update{events::org_pin_update};
inline constexpr PageEvent<RelayedFrame> org_file_uploaded{events::org_file_uploaded};
inline constexpr PageEvent<RelayedFrame> org_file_deleted{events::org_file_deleted};
inline constexpr PageEvent<RelayedFrame> org_calendar_created{events::org_calendar_created};
inline constexpr PageEvent<RelayedFrame> org_calendar_updated{events::org_calendar_updated};
inline constexpr PageEvent<RelayedFrame> org_calendar_deleted{events::org_calendar_deleted};
inline constexpr PageEvent<RelayedFrame> org_calendar_rsvp{events::org_calendar_rsvp};
inline constexpr PageEvent<RelayedFrame> org_member_joined{events::org_member_joined};
// Wrapped because the name alone does not say which frame came; the page needs `type` to read the
// payload.
inline constexpr PageEvent<WrappedFramePayload> org_task_update{events::org_task_update};
inline constexpr PageEvent<WrappedFramePayload> org_meeting_update{events::org_meeting_update};
inline constexpr PageEvent<WrappedFramePayload> org_meeting_signal{events::org_meeting_signal};
// The broadcast's payload with `from_pk` set to the sender the service named.
inline constexpr PageEvent<WrappedFramePayload> org_meeting{events::org_meeting};
// The page to show, "settings".
inline constexpr PageEvent<std::string> navigate{events::navigate};
// The payload is one bare text, not an object. The tray menu sends "online", "away", "na", "dnd"
// or "invisible".
inline constexpr PageEvent<std::string> tray_status_change{events::tray_status_change};
// The version on offer.
inline constexpr PageEvent<std::string> update_available_tray{events::update_available_tray};
// Success and failure are two events with different records, so a listener for one never has to
// test for the other's member.
inline constexpr PageEvent<DownloadFinishedPayload> download_finished{events::download_finished};
inline constexpr PageEvent<DownloadFailedPayload> download_failed{events::download_failed};
inline constexpr PageEvent<PageRestoredPayload> page_restored{events::page_restored};
inline constexpr PageEvent<InvitationLinkPayload> invitation_link{events::invitation_link};
// Like the constants before it, this one also has to stand in `all` below, which lists them by
// hand.
inline constexpr PageEvent<OpenChatPayload> open_chat{events::open_chat};

// Every binding above, for the check against the page's NativeEventMap.
inline constexpr std::tuple all{
    server_authenticated,
    server_connecting,
    server_connected,
    server_disconnected,
    new_message,
    message_sent,
    message_edited,
    message_deleted,
    outbox_updated,
    reaction_update,
    read_receipt_server,
    pin_update,
    poll_update,
    group_left,
    group_dissolved,
    gift_received,
    nudge,
    contact_request,
    contact_accepted,
    contact_status,
    typing,
    call_invite,
    call_answer,
    call_ice,
    call_hangup,
    channel_post,
    channel_subscribers,
    org_typing,
    org_message,
    org_message_updated,
    org_message_deleted,
    org_reaction,
    org_pin_update,
    org_file_uploaded,
    org_file_deleted,
    org_calendar_created,
    org_calendar_updated,
    org_calendar_deleted,
    org_calendar_rsvp,
    org_member_joined,
    org_task_update,
    org_meeting_update,
    org_meeting_signal,
    org_meeting,
    navigate,
    tray_status_change,
    update_available_tray,
    download_finished,
    download_failed,
    page_restored,
    invitation_link,
    open_chat,
};

}  // namespace page_events
}  // namespace lumora
