// Checks of the organisations, their members, teams, channels and invitations.
import type { Org, OrgActivityItem, OrgChannel, OrgInvite, OrgMember, OrgTeam } from '../native/orgRecords';
import { count, flag, listField, optional, recordReader, text } from './recordReader';

export const readOrg = recordReader<Org>({
  id: text,
  name: text,
  description: optional(text),
  avatar_url: optional(text),
  role: optional(text),
  owner_pk: text,
  member_count: optional(count),
});

export const readOrgMember = recordReader<OrgMember>({
  user_pk: text,
  nickname: text,
  role: text,
  joined_at: text,
  avatar_url: optional(text),
});

export const readOrgChannel = recordReader<OrgChannel>({
  id: text,
  org_id: text,
  team_id: text,
  name: text,
  type: optional(text),
  description: optional(text),
  is_private: optional(flag),
  unread_count: optional(count),
});

export const readOrgTeam = recordReader<OrgTeam>({
  id: text,
  name: text,
  description: optional(text),
  is_private: optional(flag),
  channels: optional(listField(readOrgChannel)),
});

export const readOrgInvite = recordReader<OrgInvite>({
  token: text,
  role: optional(text),
  expires_at: optional(text),
});

export const readOrgActivityItem = recordReader<OrgActivityItem>({ id: optional(text), is_read: flag });
