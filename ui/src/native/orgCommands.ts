// Typed wrappers of the organisation workspace's native commands. Each answers
// the service's `data` member, or null when the reply had none.
import { callAsync } from './call';
import type {
  CalendarEvent,
  NewCalendarEvent,
  Org,
  OrgActivityItem,
  OrgChannel,
  OrgFile,
  OrgInvite,
  OrgMeeting,
  OrgMember,
  OrgMessage,
  OrgPin,
  OrgReaction,
  OrgTask,
  OrgTaskFields,
  OrgTeam,
} from './orgRecords';

// Organisations, members, teams, channels and invitations.
export const serverGetOrgs = () => callAsync<Org[] | null>('server_get_orgs');
export interface NewOrg {
  name: string;
  slug: string | null;
  description: string;
  avatarUrl: string;
}
export const serverCreateOrg = (org: NewOrg) => callAsync<Org | null>('server_create_org', { ...org });
export const serverJoinOrg = (token: string) => callAsync<Org | null>('server_join_org', { token });
export const serverListOrgMembers = (orgId: string) => callAsync<OrgMember[] | null>('server_list_org_members', { orgId });
export const serverGetOrgTeams = (orgId: string) => callAsync<OrgTeam[] | null>('server_get_org_teams', { orgId });
export const serverCreateTeam = (orgId: string, name: string, description: string, isPrivate: boolean) =>
  callAsync<OrgTeam | null>('server_create_team', { orgId, name, description, isPrivate });
export const serverGetOrgChannels = (orgId: string, teamId: string) =>
  callAsync<OrgChannel[] | null>('server_get_org_channels', { orgId, teamId });
export interface NewOrgChannel {
  orgId: string;
  teamId: string;
  name: string;
  channelType: string;
  isPrivate: boolean;
}
export const serverCreateOrgChannel = (channel: NewOrgChannel) =>
  callAsync<OrgChannel | null>('server_create_org_channel', { ...channel });
export const serverCreateOrgInvite = (orgId: string, role: string, expiresIn: number) =>
  callAsync<OrgInvite | null>('server_create_org_invite', { orgId, role, expiresIn });
export const serverGetOrgActivity = (orgId: string) => callAsync<OrgActivityItem[] | null>('server_get_org_activity', { orgId });
export const serverMarkOrgActivityRead = (orgId: string) => callAsync<null>('server_mark_org_activity_read', { orgId });

// Messages, reactions, pins, threads and typing.
export interface ChannelRef {
  orgId: string;
  channelId: string;
}
export interface MessageRef extends ChannelRef {
  messageId: string;
}
export const serverGetOrgMessages = (channel: ChannelRef, limit: number, offset: number) =>
  callAsync<OrgMessage[] | null>('server_get_org_messages', { ...channel, limit, offset });
export const serverSendOrgMessage = (channel: ChannelRef, content: string, replyToId?: string) =>
  callAsync<OrgMessage | null>(
    'server_send_org_message',
    replyToId === undefined
      ? { ...channel, content, contentType: 'text' }
      : { ...channel, content, contentType: 'text', replyToId },
  );
export const serverEditOrgMessage = (message: MessageRef, content: string) =>
  callAsync<OrgMessage | null>('server_edit_org_message', { ...message, content });
export const serverDeleteOrgMessage = (message: MessageRef) => callAsync<null>('server_delete_org_message', { ...message });
export const serverReactOrgMessage = (message: MessageRef, emoji: string) =>
  callAsync<OrgReaction[] | null>('server_react_org_message', { ...message, emoji });
export const serverUnreactOrgMessage = (message: MessageRef, emoji: string) =>
  callAsync<OrgReaction[] | null>('server_unreact_org_message', { ...message, emoji });
export const serverGetPinnedOrgMessage = (channel: ChannelRef) =>
  callAsync<OrgPin | null>('server_get_pinned_org_message', { ...channel });
export const serverPinOrgMessage = (message: MessageRef) => callAsync<OrgPin | null>('server_pin_org_message', { ...message });
export const serverUnpinOrgMessage = (channel: ChannelRef) => callAsync<null>('server_unpin_org_message', { ...channel });
export const serverGetOrgThread = (message: MessageRef, limit: number, offset: number) =>
  callAsync<OrgMessage[] | null>('server_get_org_thread', { ...message, limit, offset });
export const serverSendThreadMessage = (channel: ChannelRef, threadId: string, content: string) =>
  callAsync<OrgMessage | null>('server_send_thread_message', { ...channel, threadId, content });
export const serverSendOrgTyping = (channel: ChannelRef, isTyping: boolean, nickname: string) =>
  callAsync<null>('server_send_org_typing', { ...channel, isTyping, nickname });

// Meetings, as far as the channel header needs them.
export const serverGetActiveMeeting = (channel: ChannelRef) =>
  callAsync<OrgMeeting | null>('server_get_active_meeting', { ...channel });
export const serverStartMeeting = (channel: ChannelRef) => callAsync<OrgMeeting | null>('server_start_meeting', { ...channel });
export const serverJoinMeeting = (orgId: string, meetingId: string) =>
  callAsync<OrgMeeting | null>('server_join_meeting', { orgId, meetingId });
export const serverLeaveMeeting = (orgId: string, meetingId: string) =>
  callAsync<null>('server_leave_meeting', { orgId, meetingId });
export const serverEndMeeting = (orgId: string, meetingId: string) => callAsync<null>('server_end_meeting', { orgId, meetingId });

// A channel's tasks.
export const serverListOrgTasks = (channel: ChannelRef) => callAsync<OrgTask[] | null>('server_list_org_tasks', { ...channel });
export const serverCreateOrgTask = (channel: ChannelRef, payload: OrgTaskFields) =>
  callAsync<OrgTask | null>('server_create_org_task', { ...channel, payload });
export const serverUpdateOrgTask = (channel: ChannelRef, taskId: string, payload: OrgTaskFields) =>
  callAsync<OrgTask | null>('server_update_org_task', { ...channel, taskId, payload });
export const serverDeleteOrgTask = (channel: ChannelRef, taskId: string) =>
  callAsync<null>('server_delete_org_task', { ...channel, taskId });

// A channel's files. The upload travels as an array of byte values, which the
// bridge packs into bytes; the content comes back as base64 text.
export const serverListChannelFiles = (channel: ChannelRef, limit: number, offset: number) =>
  callAsync<OrgFile[] | null>('server_list_channel_files', { ...channel, limit, offset });
export const serverUploadOrgFile = (channel: ChannelRef, fileName: string, mimeType: string, data: number[]) =>
  callAsync<OrgFile | null>('server_upload_org_file', { ...channel, fileName, mimeType, data });
export const serverDeleteOrgFile = (channel: ChannelRef, fileId: string) =>
  callAsync<null>('server_delete_org_file', { ...channel, fileId });
export const serverGetOrgFileContent = (url: string) => callAsync<string>('server_get_org_file_content', { url });
export const serverListAllOrgFiles = (orgId: string, limit: number, offset: number) =>
  callAsync<OrgFile[] | null>('server_list_all_org_files', { orgId, limit, offset });

// The organisation's calendar.
export const serverListOrgCalendar = (orgId: string, from: string | null, to: string | null) =>
  callAsync<CalendarEvent[] | null>('server_list_org_calendar', { orgId, from, to });
export const serverCreateOrgCalendarEvent = (orgId: string, payload: NewCalendarEvent) =>
  callAsync<CalendarEvent | null>('server_create_org_calendar_event', { orgId, payload });
export const serverUpdateOrgCalendarEvent = (orgId: string, eventId: string, payload: Partial<NewCalendarEvent>) =>
  callAsync<CalendarEvent | null>('server_update_org_calendar_event', { orgId, eventId, payload });
export const serverDeleteOrgCalendarEvent = (orgId: string, eventId: string) =>
  callAsync<null>('server_delete_org_calendar_event', { orgId, eventId });
export const serverRsvpOrgCalendarEvent = (orgId: string, eventId: string, status: string) =>
  callAsync<CalendarEvent | null>('server_rsvp_org_calendar_event', { orgId, eventId, status });
