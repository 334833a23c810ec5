// Records of the organisation workspace for the tests.
import type { CalendarEvent, Org, OrgChannel, OrgFile, OrgMember, OrgMessage, OrgTeam } from '../native/orgRecords';

export const org = (id: string, fields: Partial<Org> = {}): Org => ({ id, name: `org ${id}`, owner_pk: 'owner-key', ...fields });

export const orgChannel = (id: string, fields: Partial<OrgChannel> = {}): OrgChannel => ({
  id,
  org_id: 'o1',
  team_id: 't1',
  name: `channel-${id}`,
  type: 'text',
  ...fields,
});

export const orgTeam = (id: string, channels: OrgChannel[], fields: Partial<OrgTeam> = {}): OrgTeam => ({
  id,
  name: `team ${id}`,
  channels,
  ...fields,
});

export const orgMessage = (id: string, fields: Partial<OrgMessage> = {}): OrgMessage => ({
  id,
  channel_id: 'c1',
  sender_pk: 'peer-key',
  sender: { nickname: 'Борис' },
  content: `text ${id}`,
  created_at: '2026-12-17T10:05:00Z',
  reactions: [],
  ...fields,
});

export const orgMember = (userPk: string, nickname: string, fields: Partial<OrgMember> = {}): OrgMember => ({
  user_pk: userPk,
  nickname,
  role: 'member',
  joined_at: '2026-03-08T09:00:00Z',
  ...fields,
});

export const orgFile = (id: string, fields: Partial<OrgFile> = {}): OrgFile => ({
  id,
  channel_id: 'c1',
  original_name: `file-${id}.txt`,
  mime_type: 'text/plain',
  size_bytes: 3,
  uploader_pk: 'peer-key',
  uploader_name: 'Борис',
  created_at: '2026-12-17T10:05:00Z',
  url: `http://127.0.0.1:1/api/v1/org-files/${id}`,
  ...fields,
});

export const calendarEvent = (id: string, fields: Partial<CalendarEvent> = {}): CalendarEvent => ({
  id,
  org_id: 'o1',
  title: `event ${id}`,
  is_all_day: false,
  start_at: '2026-12-17T10:00:00.000Z',
  end_at: '2026-12-17T11:00:00.000Z',
  creator_pk: 'my-key',
  attendees: [],
  my_status: 'accepted',
  ...fields,
});
