// The named events the native side sends to every window, with what the page
// reads of their payloads. Payloads come from outside, so fields the native
// side may leave out are optional.
import { listen, type Unlisten } from '../bridge/ipc';
export { announceListening } from '../bridge/ipc';
import type { CalendarEvent, OrgFile, OrgMeeting, OrgMember, OrgMessage, OrgPin, OrgReaction } from './orgRecords';
import type { ChannelPost, SignedDescription } from './records';

export interface NativeEventMap {
  // A sticker's carries no sender_name.
  'new-message': { chat_id: number; msg_id: number; sender_pk: string; sender_name?: string; preview: string };
  'message-sent': { chat_id: number; msg_id: number };
  'contact-request': { sender_pk: string; nickname: string };
  'contact-accepted': { pk: string; nickname: string };
  'contact-status': { pk: string; status: string; status_text?: string; avatar?: string };
  typing: { sender_pk: string; is_typing: boolean };
  'reaction-update': { message_id: number; sender_pk: string; emoji: string; action: string };
  'message-edited': { message_id: number; new_content: string };
  'message-deleted': { message_id: number };
  // chat_id is null when the group had no chat here.
  'group-left': { group_id: string; chat_id: number | null };
  'group-dissolved': { group_id: string };
  'outbox-updated': { msg_id: number; status: string; chat_id: number };
  nudge: { sender_pk: string };
  // The store's notice carries from_pk; a gift relayed as a chat message, sender_pk.
  'gift-received': { gift_name?: string; message?: string | null; from_pk?: string; sender_pk?: string; from_name?: string };
  // `verdict`: the native side's finding on the description's signature,
  // "verified", "unsigned" or "refused" (calls/callSignature.ts).
  'call-invite': { from_pk?: string; call_type?: string; data?: SignedDescription; verdict?: string };
  'call-answer': { from_pk: string; data: SignedDescription; verdict?: string };
  'call-ice': { from_pk: string; data: unknown };
  'call-hangup': { from_pk: string; reason?: string };
  'server-connected': null;
  'server-disconnected': null;
  'server-auth-failed': unknown;
  'read-receipt': { peer_pk: string };
  'group-invite': unknown;
  'group-message': { chat_id: number; group_id: string; sender_name: string; preview: string };
  navigate: string;
  'tray-status-change': string;
  'update-available-tray': string;
  'download-finished': { path: string };
  'download-failed': { error: string };
  // The window's page was loaded again after its web process ended.
  // reason: 'crashed', 'memory' (over its memory limit) or 'terminated'.
  'page-restored': { reason: string };
  // A "lumoraim:" link the desktop handed to the program.
  'invitation-link': { link: string };
  // The user chose the desktop notification of this chat.
  'open-chat': { chat_id: number };
  // Turned to the local chat by the native side; message_id is null for a pin of
  // a message that is not kept here.
  'pin-update': { chat_id: number; pinned: boolean; message_id: number | null; text: string; sender_key: string };
  'poll-update': { chat_id: number; msg_id: number; poll: unknown };
  'server-authenticated': null;
  // A post the owner of a channel published, sent to its subscribers; the native
  // side has read it as a post.
  'channel-post': ChannelPost;
  // A channel's count after somebody else subscribed or left, sent to its owner
  // and subscribers.
  'channel-subscribers': { channel_id: string; subscriber_count: number };
  // The organisation workspace's frames, passed through unchanged; the meeting
  // update carries the frame's type beside its payload.
  'org-message': OrgMessage;
  'org-message-updated': OrgMessage;
  'org-message-deleted': { id?: string; message_id?: string; channel_id: string };
  'org-typing': { org_id?: string; sender_pk?: string; channel_id: string; is_typing: boolean };
  'org-reaction': { message_id: string; channel_id?: string; reactions?: OrgReaction[] };
  'org-pin-update': { channel_id: string; pinned?: OrgPin | null; pin?: OrgPin | null };
  'org-task-update': { type: string; payload: unknown };
  'org-file-uploaded': OrgFile;
  'org-file-deleted': { file_id: string; channel_id: string };
  'org-calendar-created': CalendarEvent;
  'org-calendar-updated': CalendarEvent;
  'org-calendar-deleted': { event_id: string };
  'org-calendar-rsvp': { event_id: string; user_pk: string; status: string };
  // Somebody joined the organisation; sent to its other members.
  'org-member-joined': { org_id: string; member: OrgMember; member_count?: number };
  // A meeting started, changed its participants or ended.
  'org-meeting-update': { type: string; payload: OrgMeeting };
  // A peer-connection signal of a meeting, from the participant `from_pk`.
  'org-meeting-signal': {
    type: string;
    payload: { org_id?: string; meeting_id?: string; from_pk?: string; data?: unknown };
  };
  // A raised hand, a reaction or a chat line; `from_pk` is the sender the service named.
  'org-meeting': {
    type: string;
    payload: { meeting_id?: string; from_pk?: string; raised?: boolean; emoji?: string; text?: string; from_name?: string };
  };
}

export type NativeEventName = keyof NativeEventMap;

// A handler for each event a view or feature listens to.
export type EventHandlers = { [E in NativeEventName]?: (payload: NativeEventMap[E]) => void | Promise<void> };

export function listenNative<E extends NativeEventName>(
  event: E,
  handler: (payload: NativeEventMap[E]) => void | Promise<void>,
): Promise<Unlisten> {
  return listen(event, (payload) => handler(payload as NativeEventMap[E]));
}
