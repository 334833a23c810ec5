import type { Channel } from '../native/records';

// The channels the list shows: those whose name holds the search text, whatever
// the letter case; "Мои" keeps the subscribed and owned ones of them.
export function matchingChannels(channels: readonly Channel[], search: string): Channel[] {
  const needle = search.toLowerCase();
  return channels.filter((channel) => channel.name.toLowerCase().includes(needle));
}

export const isMine = (channel: Channel) => channel.is_subscribed || channel.is_owner;

export const channelInitial = (channel: Channel) => channel.name.charAt(0).toUpperCase();
