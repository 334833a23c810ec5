// Channel records for the channel views' tests.
import type { Channel, ChannelPost } from '../native/records';

export const channel = (id: string, fields: Partial<Channel> = {}): Channel => ({
  id,
  owner_pk: 'owner',
  owner_nickname: 'Хозяин',
  name: `Канал ${id}`,
  description: '',
  avatar_url: '',
  subscriber_count: 0,
  is_verified: false,
  is_subscribed: false,
  is_owner: false,
  created_at: '2026-03-01T10:00:00Z',
  ...fields,
});

export const post = (id: string, fields: Partial<ChannelPost> = {}): ChannelPost => ({
  id,
  channel_id: 'c1',
  channel_name: 'Канал c1',
  author_pk: 'owner',
  content: `запись ${id}`,
  content_type: 'text',
  view_count: 0,
  created_at: '2026-03-01T10:00:00Z',
  ...fields,
});
