// The search in the open chat: opened with Ctrl+F (by the key's position, so
// under any layout or Caps Lock), closed with Escape; the
// current match is brought into view.
import { useEffect, useMemo, useRef, useState } from 'react';
import type { StoredMessage } from '../native/records';
import { isShortcut } from '../kit/shortcutPress';
import { useWindowEvent } from '../kit/useWindowEvent';
import { findMatches } from './searchMatches';

export function useChatSearch(
  messages: readonly StoredMessage[],
  texts: Readonly<Record<number, string>>,
  show: (messageId: number) => void,
) {
  const [search, setSearch] = useState({ open: false, query: '' });
  const [currentMatch, setCurrentMatch] = useState(0);
  const inputRef = useRef<HTMLInputElement>(null);

  const matches = useMemo(() => findMatches(messages, texts, search.query), [messages, texts, search.query]);
  const matchIds = useMemo(() => new Set(matches.map((index) => messages[index].id)), [matches, messages]);
  const currentId = matches.length > 0 ? messages[matches[Math.min(currentMatch, matches.length - 1)]]?.id : undefined;
  useEffect(() => setCurrentMatch(0), [matches]);
  useEffect(() => {
    if (currentId !== undefined) show(currentId);
  }, [currentId, currentMatch, show]);

  const close = () => setSearch({ open: false, query: '' });

  useWindowEvent('keydown', (event) => {
    if (isShortcut(event, 'KeyF')) {
      event.preventDefault();
      setSearch((current) => ({ ...current, open: true }));
      setTimeout(() => inputRef.current?.focus(), 50);
    }
  });
  useWindowEvent('lumora:escape', close);

  return {
    open: search.open,
    query: search.query,
    inputRef,
    matchCount: matches.length,
    current: Math.min(currentMatch, Math.max(0, matches.length - 1)),
    isMatch: (messageId: number) => matchIds.has(messageId),
    currentId,
    setQuery: (query: string) => {
      setSearch({ open: true, query });
      setCurrentMatch(0);
    },
    step: (step: 1 | -1) => matches.length > 0 && setCurrentMatch((index) => (index + step + matches.length) % matches.length),
    close,
  };
}
