#pragma once

#include <array>
#include <string_view>

namespace lumora {

// The name of an event the native side sends to every window. Only the names
// below exist, so the list is the whole vocabulary the page can be told.
class EventName {
  public:
    constexpr explicit EventName(std::string_view text) : text_(text) {}
    constexpr std::string_view text() const { return text_; }
    constexpr bool operator==(const EventName&) const = default;

  private:
    std::string_view text_;
};

namespace events {

// Session.
inline constexpr EventName server_authenticated{"server-authenticated"};
inline constexpr EventName server_connecting{"server-connecting"};
inline constexpr EventName server_connected{"server-connected"};
inline constexpr EventName server_disconnected{"server-disconnected"};
// Messages and chats.
inline constexpr EventName new_message{"new-message"};
inline constexpr EventName message_sent{"message-sent"};
inline constexpr EventName message_edited{"message-edited"};
inline constexpr EventName message_deleted{"message-deleted"};
inline constexpr EventName outbox_updated{"outbox-updated"};
inline constexpr EventName reaction_update{"reaction-update"};
inline constexpr EventName read_receipt_server{"read-receipt-server"};
inline constexpr EventName pin_update{"pin-update"};
inline constexpr EventName poll_update{"poll-update"};
inline constexpr EventName group_left{"group-left"};
inline constexpr EventName group_dissolved{"group-dissolved"};
inline constexpr EventName gift_received{"gift-received"};
inline constexpr EventName nudge{"nudge"};
// Contacts and presence.
inline constexpr EventName contact_request{"contact-request"};
inline constexpr EventName contact_accepted{"contact-accepted"};
inline constexpr EventName contact_status{"contact-status"};
inline constexpr EventName typing{"typing"};
// Calls.
inline constexpr EventName call_invite{"call-invite"};
inline constexpr EventName call_answer{"call-answer"};
inline constexpr EventName call_ice{"call-ice"};
inline constexpr EventName call_hangup{"call-hangup"};
// The native media engine's peer connections.
inline constexpr EventName media_ice_candidate{"media-ice-candidate"};
inline constexpr EventName media_track{"media-track"};
inline constexpr EventName media_connection_state{"media-connection-state"};
// Public channels.
inline constexpr EventName channel_post{"channel-post"};
inline constexpr EventName channel_subscribers{"channel-subscribers"};
// The organisation workspace.
inline constexpr EventName org_typing{"org-typing"};
inline constexpr EventName org_message{"org-message"};
inline constexpr EventName org_message_updated{"org-message-updated"};
inline constexpr EventName org_message_deleted{"org-message-deleted"};
inline constexpr EventName org_reaction{"org-reaction"};
inline constexpr EventName org_pin_update{"org-pin-update"};
inline constexpr EventName org_file_uploaded{"org-file-uploaded"};
inline constexpr EventName org_file_deleted{"org-file-deleted"};
inline constexpr EventName org_calendar_created{"org-calendar-created"};
inline constexpr EventName org_calendar_updated{"org-calendar-updated"};
inline constexpr EventName org_calendar_deleted{"org-calendar-deleted"};
inline constexpr EventName org_calendar_rsvp{"org-calendar-rsvp"};
inline constexpr EventName org_member_joined{"org-member-joined"};
inline constexpr EventName org_task_update{"org-task-update"};
inline constexpr EventName org_meeting_update{"org-meeting-update"};
inline constexpr EventName org_meeting_signal{"org-meeting-signal"};
inline constexpr EventName org_meeting{"org-meeting"};
// The tray.
inline constexpr EventName navigate{"navigate"};
inline constexpr EventName tray_status_change{"tray-status-change"};
inline constexpr EventName update_available_tray{"update-available-tray"};
// Downloads, told to the window that started one.
inline constexpr EventName download_finished{"download-finished"};
inline constexpr EventName download_failed{"download-failed"};
// The window's page was loaded again after its web process ended.
inline constexpr EventName page_restored{"page-restored"};
// An invitation link the desktop handed to the program, for the main window.
inline constexpr EventName invitation_link{"invitation-link"};
// The user chose a chat's desktop notification: the main window opens that chat.
inline constexpr EventName open_chat{"open-chat"};

// Every name above, for the check against the page's list of the events it reads.
inline constexpr std::array all = {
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
    media_ice_candidate,
    media_track,
    media_connection_state,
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

}  // namespace events
}  // namespace lumora
