// Checks of what the workspace's tools list: meetings, tasks, files and the
// calendar's events.
import type { CalendarAttendee, CalendarEvent, MeetingParticipant, OrgFile, OrgMeeting, OrgTask } from '../native/orgRecords';
import { flag, listField, oneOf, optional, recordReader, size, text } from './recordReader';

const readParticipant = recordReader<MeetingParticipant>({ user_pk: text, nickname: optional(text) });

export const readOrgMeeting = recordReader<OrgMeeting>({
  id: text,
  channel_id: text,
  created_by: optional(text),
  participants: optional(listField(readParticipant)),
  ended: optional(flag),
});

export const readOrgTask = recordReader<OrgTask>({
  id: text,
  channel_id: text,
  title: text,
  description: optional(text),
  status: oneOf('todo', 'in_progress', 'review', 'done'),
  priority: oneOf('low', 'medium', 'high', 'urgent'),
  assignee_pk: optional(text),
  assignee_name: optional(text),
  creator_pk: text,
  creator_name: optional(text),
  due_date: optional(text),
});

export const readOrgFile = recordReader<OrgFile>({
  id: text,
  channel_id: text,
  original_name: text,
  mime_type: text,
  size_bytes: size,
  uploader_pk: text,
  uploader_name: optional(text),
  created_at: text,
  url: text,
});

const readAttendee = recordReader<CalendarAttendee>({ event_id: text, user_pk: text, status: text });

export const readCalendarEvent = recordReader<CalendarEvent>({
  id: text,
  org_id: text,
  title: text,
  description: optional(text),
  location: optional(text),
  is_all_day: flag,
  start_at: text,
  end_at: text,
  creator_pk: text,
  attendees: optional(listField(readAttendee)),
  my_status: optional(text),
});
