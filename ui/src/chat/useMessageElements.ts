// The rendered element of every message, so that a reply's quote or a search
// match can bring its message into view.
import { useCallback, useRef } from 'react';

export const JUMP_MARK_MS = 1500;

export function useMessageElements() {
  const elements = useRef(new Map<number, HTMLDivElement>());
  const jumpTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const jumped = useRef<HTMLElement | null>(null);

  const register = (id: number) => (element: HTMLDivElement | null) => {
    if (element) elements.current.set(id, element);
    else elements.current.delete(id);
  };

  const show = useCallback(
    (messageId: number) => elements.current.get(messageId)?.scrollIntoView({ behavior: 'smooth', block: 'center' }),
    [],
  );

  // Shows the message and marks it for a moment.
  const jumpTo = (messageId: number) => {
    const element = elements.current.get(messageId);
    if (!element) return;
    element.scrollIntoView({ behavior: 'smooth', block: 'center' });
    clearTimeout(jumpTimer.current);
    jumped.current?.classList.remove('message-jumped');
    void element.offsetWidth;
    element.classList.add('message-jumped');
    jumped.current = element;
    jumpTimer.current = setTimeout(() => element.classList.remove('message-jumped'), JUMP_MARK_MS);
  };

  return { register, show, jumpTo };
}
