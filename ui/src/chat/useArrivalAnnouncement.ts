// What a screen reader says when a message arrives in the open chat: the newest
// message, when it is another's and came after the chat was shown, as one polite
// line. Older pages, the first load and one's own messages say nothing. A
// message's text is opened after the message is listed: the line waits for it
// (`describe` answers null until then). Each arrival is a line of its own, so
// that two messages with the same text are both said.
import { useEffect, useRef, useState } from 'react';
import type { StoredMessage } from '../native/records';

export const ANNOUNCED_TEXT_LENGTH = 200;

export interface Arrival {
  messageId: number;
  text: string;
}

export function useArrivalAnnouncement(
  messages: readonly StoredMessage[],
  ownKey: string | undefined,
  describe: (message: StoredMessage) => string | null,
): Arrival | null {
  const [arrival, setArrival] = useState<Arrival | null>(null);
  const newest = useRef<number | null>(null);
  const waiting = useRef<number | null>(null);
  const last = messages.length > 0 ? messages[messages.length - 1] : null;
  const said = last ? describe(last) : null;

  useEffect(() => {
    if (!last) return;
    const seen = newest.current;
    newest.current = Math.max(seen ?? last.id, last.id);
    const arrived = seen !== null && last.id > seen && last.sender_key !== ownKey && last.content_type !== 'system';
    if (arrived) waiting.current = last.id;
    if (waiting.current !== last.id || said === null) return;
    waiting.current = null;
    setArrival({ messageId: last.id, text: said.slice(0, ANNOUNCED_TEXT_LENGTH) });
    // Only the newest message counts; the text it has once opened is what is said.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [last?.id, said]);

  return arrival;
}
