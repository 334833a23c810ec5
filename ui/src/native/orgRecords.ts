// The organisation workspace's records as the service sends them (snake_case,
// every id a text). The native side passes them through undecoded, so members
// the service may leave out are optional.

export type OrgRole = 'owner' | 'admin' | 'member' | 'guest';

export interface Org {
  id: string;
  name: string;
  description?: string | null;
  avatar_url?: string | null;
  // The user's own role in it.
  role?: string | null;
  owner_pk: string;
  member_count?: number | null;
}

export interface OrgMember {
  user_pk: string;
  nickname: string;
  role: string;
  joined_at: string;
  avatar_url?: string | null;
}

export interface OrgChannel {
  id: string;
  org_id: string;
  team_id: string;
  name: string;
  type?: string | null;
  description?: string | null;
  is_private?: boolean | null;
  unread_count?: number | null;
}

export interface OrgTeam {
  id: string;
  name: string;
  description?: string | null;
  is_private?: boolean | null;
  channels?: OrgChannel[] | null;
}

export interface OrgInvite {
  token: string;
  role?: string;
  expires_at?: string;
}

export interface OrgReaction {
  emoji: string;
  count: number;
  mine: boolean;
}

export interface OrgMessage {
  id: string;
  channel_id: string;
  sender_pk: string;
  sender?: { nickname?: string | null; avatar_url?: string | null } | null;
  content: string;
  created_at: string;
  is_edited?: boolean | null;
  is_deleted?: boolean | null;
  reactions?: OrgReaction[] | null;
  reply_to_id?: string | null;
  // Set on the replies of a thread: the id of the message they answer.
  thread_id?: string | null;
  // On a message with a thread: how many replies it has, where the service counts them.
  reply_count?: number | null;
}

// An entry of an organisation's activity feed; the views read only whether it was seen.
export interface OrgActivityItem {
  id?: string | null;
  is_read: boolean;
}

export interface OrgPin {
  message?: OrgMessage | null;
}

export interface MeetingParticipant {
  user_pk: string;
  nickname?: string | null;
}

export interface OrgMeeting {
  id: string;
  channel_id: string;
  created_by?: string;
  participants?: MeetingParticipant[] | null;
  ended?: boolean | null;
}

export type OrgTaskStatus = 'todo' | 'in_progress' | 'review' | 'done';
export type OrgTaskPriority = 'low' | 'medium' | 'high' | 'urgent';

export interface OrgTask {
  id: string;
  channel_id: string;
  title: string;
  description?: string | null;
  status: OrgTaskStatus;
  priority: OrgTaskPriority;
  assignee_pk?: string | null;
  assignee_name?: string | null;
  creator_pk: string;
  creator_name?: string | null;
  due_date?: string | null;
}

// What a new or changed task sends; the service takes it as the request body.
export interface OrgTaskFields {
  title?: string;
  description?: string;
  status?: OrgTaskStatus;
  priority?: OrgTaskPriority;
  assignee_pk?: string | null;
  due_date?: string | null;
}

export interface OrgFile {
  id: string;
  channel_id: string;
  original_name: string;
  mime_type: string;
  size_bytes: number;
  uploader_pk: string;
  uploader_name?: string | null;
  created_at: string;
  url: string;
}

export type CalendarAnswer = 'accepted' | 'declined' | 'tentative' | 'pending' | 'none';

export interface CalendarAttendee {
  event_id: string;
  user_pk: string;
  status: string;
}

export interface CalendarEvent {
  id: string;
  org_id: string;
  title: string;
  description?: string | null;
  location?: string | null;
  is_all_day: boolean;
  // ISO 8601 in UTC; the views compare these texts to order events.
  start_at: string;
  end_at: string;
  creator_pk: string;
  attendees?: CalendarAttendee[] | null;
  my_status?: string | null;
}

// What the new-event dialog sends; the service takes it as the request body.
export interface NewCalendarEvent {
  title: string;
  description: string;
  location: string;
  is_all_day: boolean;
  start_at: string;
  end_at: string;
  attendee_pks: string[];
}
