/*
 * Gathers the organisation's registrations into one call for commands and one for incoming frames.
 * Both only fill the registry they are given; the work happens later, when a command or frame
 * arrives.
 */
#include "org/registration.hpp"

#include "app/frame_handlers.hpp"
#include "org/meeting_broadcast_frames.hpp"
#include "org/meeting_notes_commands.hpp"
#include "org/org_file_content_command.hpp"
#include "org/org_rest_table.hpp"
#include "org/org_signal_commands.hpp"
#include "org/org_upload_command.hpp"

namespace lumora {

// A command group that is not called from here is unknown to the page, even if its code is built
// in.
void register_org_commands(CommandHandlers& handlers) {
    register_org_rest_commands(handlers);
    register_org_upload_command(handlers);
    register_org_file_content_command(handlers);
    register_org_signal_commands(handlers);
    register_meeting_notes_commands(handlers);
}

void register_org_frames(FrameHandlers& frames) {
    // Each pass-through type has a page event of its own, so the event alone says what happened.
    frames.add_pass_through("org_typing", page_events::org_typing);
    frames.add_pass_through("org_message", page_events::org_message);
    frames.add_pass_through("org_message_updated", page_events::org_message_updated);
    frames.add_pass_through("org_message_deleted", page_events::org_message_deleted);
    frames.add_pass_through("org_reaction", page_events::org_reaction);
    frames.add_pass_through("org_pin_update", page_events::org_pin_update);
    frames.add_pass_through("org_file_uploaded", page_events::org_file_uploaded);
    frames.add_pass_through("org_file_deleted", page_events::org_file_deleted);
    frames.add_pass_through("org_calendar_created", page_events::org_calendar_created);
    frames.add_pass_through("org_calendar_updated", page_events::org_calendar_updated);
    frames.add_pass_through("org_calendar_deleted", page_events::org_calendar_deleted);
    frames.add_pass_through("org_calendar_rsvp", page_events::org_calendar_rsvp);
    frames.add_pass_through("org_member_joined", page_events::org_member_joined);
    // Several types share one event; the page tells them apart by `type`.
    for (const char* type : {"org_task_created", "org_task_updated", "org_task_deleted"})
        frames.add_wrapped(type, page_events::org_task_update);
    // Four frame types reach the page as org_meeting_update, so the page depends on `type` to tell
    // a start from an end.
    for (const char* type :
         {"org_meeting_started", "org_meeting_join", "org_meeting_leave", "org_meeting_ended"})
        frames.add_wrapped(type, page_events::org_meeting_update);
    // These mirror server_send_meeting_signal, which prefixes its argument: a signalType of
    // "offer" goes out as "org_meeting_offer".
    for (const char* type : {"org_meeting_offer", "org_meeting_answer", "org_meeting_ice"})
        frames.add_wrapped(type, page_events::org_meeting_signal);
    register_meeting_broadcast_frames(frames);
}

}  // namespace lumora
