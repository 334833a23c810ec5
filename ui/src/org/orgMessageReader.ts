// Checks of a channel's messages, their reactions and the pin.
import type { OrgMessage, OrgPin, OrgReaction } from '../native/orgRecords';
import { count, flag, listField, optional, recordField, recordReader, text } from './recordReader';

export const readOrgReaction = recordReader<OrgReaction>({ emoji: text, count, mine: flag });

const readSender = recordReader<NonNullable<OrgMessage['sender']>>({
  nickname: optional(text),
  avatar_url: optional(text),
});

export const readOrgMessage = recordReader<OrgMessage>({
  id: text,
  channel_id: text,
  sender_pk: text,
  sender: optional(recordField(readSender)),
  content: text,
  created_at: text,
  is_edited: optional(flag),
  is_deleted: optional(flag),
  reactions: optional(listField(readOrgReaction)),
  reply_to_id: optional(text),
  thread_id: optional(text),
  reply_count: optional(count),
});

export const readOrgPin = recordReader<OrgPin>({ message: optional(recordField(readOrgMessage)) });
