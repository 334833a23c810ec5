// What a screen reader says when a message arrives in the open chat: the newest
// message, when it is another's and came after the chat was shown, as one polite
// line. Older pages, the first load and one's own messages say nothing.
import { useEffect, useRef, useState } from 'react';
import type { StoredMessage } from '../native/records';

export const ANNOUNCED_TEXT_LENGTH = 200;

export function useArrivalAnnouncement(
  messages: readonly StoredMessage[],
  ownKey: string | undefined,
  describe: (message: StoredMessage) => string,
): string {
  const [line, setLine] = useState('');
  const newest = useRef<number | null>(null);
  const last = messages.length > 0 ? messages[messages.length - 1] : null;

  useEffect(() => {
    if (!last) return;
    const seen = newest.current;
    newest.current = Math.max(seen ?? last.id, last.id);
    if (seen === null || last.id <= seen || last.sender_key === ownKey || last.content_type === 'system') return;
    setLine(describe(last).slice(0, ANNOUNCED_TEXT_LENGTH));
    // Only the newest message counts; the text it has when it arrives is what is said.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [last?.id]);

  return line;
}
