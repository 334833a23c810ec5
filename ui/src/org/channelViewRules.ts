// What the channel view shows of its messages while searching, and who is typing.
import type { OrgMessage } from '../native/orgRecords';
import { isolateName } from '../kit/bidi';
import type { TypingMember } from './orgSlice';
import { counted } from '../kit/plural';

// While the trimmed search is not empty: the messages not deleted whose text
// contains it, without regard to case.
export function channelSearchMatches(messages: readonly OrgMessage[], search: string): OrgMessage[] {
  const wanted = search.trim().toLowerCase();
  if (!wanted) return [...messages];
  return messages.filter((message) => !message.is_deleted && message.content.toLowerCase().includes(wanted));
}

export function typingLine(typing: Readonly<Record<string, TypingMember>>, channelId: string): string | null {
  const names = Object.values(typing)
    .filter((entry) => entry.channelId === channelId)
    .map((entry) => entry.nickname);
  return names.length === 0 ? null : `${names.map(isolateName).join(', ')} печатает…`;
}

// The sign under a message with a thread: "1 ответ", "3 ответа", "11 ответов", "21 ответ".
export function replyCountText(count: number): string {
  return counted(count, { one: 'ответ', few: 'ответа', many: 'ответов' });
}
