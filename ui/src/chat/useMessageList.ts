// The message list's paging and its following of the end: an older page when
// the list is scrolled to its top, the end followed while the user stands there,
// and a count of what arrived while they read further up.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { StoredMessage } from '../native/records';
import { MESSAGE_PAGE_SIZE } from '../store/messageSlice';
import { isStoredChatId } from '../store/selection';
import { useAppStoreApi } from '../store/StoreContext';

const END_SLACK_PX = 100;
const OLDER_TRIGGER_PX = 80;

export function useMessageList(chatId: number, messages: readonly StoredMessage[]) {
  const store = useAppStoreApi();
  const [hasMore, setHasMore] = useState(false);
  const [loadingOlder, setLoadingOlder] = useState(false);
  const [atEnd, setAtEnd] = useState(true);
  const [changes, setChanges] = useState(0);
  const listRef = useRef<HTMLDivElement>(null);
  const endRef = useRef<HTMLDivElement>(null);
  const stickToEnd = useRef(true);
  const firstPageOf = useRef<number | null>(null);

  // Opening a chat, and every switch to another one.
  useEffect(() => {
    setHasMore(false);
    setLoadingOlder(false);
    stickToEnd.current = true;
    setAtEnd(true);
    setChanges(0);
    firstPageOf.current = isStoredChatId(chatId) ? chatId : null;
    const toEnd = setTimeout(() => endRef.current?.scrollIntoView({ behavior: 'auto', block: 'end' }), 50);
    return () => clearTimeout(toEnd);
  }, [chatId]);

  // Following the end of the list as it grows, or counting what was missed. A
  // new last message counts too: a reload of a full page keeps the count at 50.
  const count = messages.length;
  const lastId = messages.at(-1)?.id;
  const lastIdSeen = useRef<number | undefined>(undefined);
  useEffect(() => {
    const previousLast = lastIdSeen.current;
    lastIdSeen.current = lastId;
    if (count === 0) return;
    // An older page grows the list at its top: nothing new to follow or count.
    if (previousLast !== undefined && previousLast === lastId && firstPageOf.current !== chatId) return;
    // The first page jumps to the end at once: a smooth scroll would pass the top
    // of the list and ask for an older page nobody scrolled to.
    const firstPage = firstPageOf.current === chatId;
    if (firstPage) {
      firstPageOf.current = null;
      setHasMore(count >= MESSAGE_PAGE_SIZE);
    } else if (count >= MESSAGE_PAGE_SIZE) {
      // A reload brings back only the newest page: what was paged in is gone again.
      setHasMore(true);
    }
    if (stickToEnd.current) {
      endRef.current?.scrollIntoView({ behavior: firstPage ? 'auto' : 'smooth', block: 'end' });
      setChanges(0);
    } else {
      setChanges((value) => value + 1);
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps -- a switch of chat alone brings no message; the page it loads does
  }, [count, lastId]);

  const loadOlder = useCallback(async () => {
    const list = listRef.current;
    const first = messages[0];
    if (!isStoredChatId(chatId) || !first || loadingOlder) return;
    const heightBefore = list?.scrollHeight ?? 0;
    setLoadingOlder(true);
    stickToEnd.current = false;
    try {
      const fetched = await store.getState().loadMoreMessages(chatId, first);
      if (fetched < MESSAGE_PAGE_SIZE) setHasMore(false);
      // The page came in above the row being read: it stays where it was, and
      // the list is no longer at its top (a wheel there scrolls nothing and so
      // would ask for no further page).
      requestAnimationFrame(() => {
        if (list) list.scrollTop += list.scrollHeight - heightBefore;
      });
    } catch {
      // The list stays as it was.
    } finally {
      setLoadingOlder(false);
    }
  }, [chatId, messages, loadingOlder, store]);

  const onScroll = () => {
    const list = listRef.current;
    if (!list) return;
    const nearEnd = list.scrollTop + list.clientHeight >= list.scrollHeight - END_SLACK_PX;
    stickToEnd.current = nearEnd;
    setAtEnd(nearEnd);
    if (nearEnd) setChanges(0);
    if (list.scrollTop < OLDER_TRIGGER_PX && hasMore && !loadingOlder) void loadOlder();
  };

  // A picture takes its height only once it has loaded, after the list followed
  // its end: a list that stood at its end before the picture grew follows again.
  useEffect(() => {
    const list = listRef.current;
    if (!list) return;
    const onContentLoaded = (event: Event) => {
      const grown = event.target instanceof HTMLElement ? event.target.offsetHeight : 0;
      const distanceBefore = list.scrollHeight - list.clientHeight - list.scrollTop - grown;
      if (stickToEnd.current || distanceBefore <= END_SLACK_PX) {
        endRef.current?.scrollIntoView({ behavior: 'smooth', block: 'end' });
      }
    };
    // Load events do not bubble; they pass the list on their way in.
    list.addEventListener('load', onContentLoaded, true);
    return () => list.removeEventListener('load', onContentLoaded, true);
  }, []);

  // What grows below the view without a load event (a row measured taller than
  // its estimate, an opened edit box, a late line of a bubble) is followed too
  // while the user stands at the end: a one-shot scroll would leave the end short.
  useEffect(() => {
    const list = listRef.current;
    if (!list || typeof ResizeObserver === 'undefined') return;
    const follow = () => {
      if (stickToEnd.current) list.scrollTop = list.scrollHeight;
    };
    const grown = new ResizeObserver(follow);
    const observeChildren = () => {
      for (const child of list.children) grown.observe(child);
    };
    observeChildren();
    const added = new MutationObserver(observeChildren);
    added.observe(list, { childList: true });
    return () => {
      added.disconnect();
      grown.disconnect();
    };
  }, []);

  const scrollToEnd = () => {
    endRef.current?.scrollIntoView({ behavior: 'smooth', block: 'end' });
    stickToEnd.current = true;
    setAtEnd(true);
    setChanges(0);
  };

  return { listRef, endRef, hasMore, loadingOlder, atEnd, changes, loadOlder, onScroll, scrollToEnd };
}
