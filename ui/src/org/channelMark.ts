import type { OrgChannel } from '../native/orgRecords';

// The mark before a channel's name: an announcements channel shows it is one even
// when it is private.
export function channelMark(channel: Pick<OrgChannel, 'type' | 'is_private'>): string {
  if (channel.type === 'announcements') return '📢';
  return channel.is_private ? '🔒' : '#';
}
