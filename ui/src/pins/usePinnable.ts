// Which loaded messages of the chat can be pinned: only those the service named
// when they were posted. Asked again whenever the list changes.
import { useEffect, useState } from 'react';
import { getPinnableMessages } from '../native/commands';

export function usePinnable(chatId: number, stored: boolean, listKey: string): ReadonlySet<number> {
  const [pinnable, setPinnable] = useState<ReadonlySet<number>>(new Set());
  useEffect(() => {
    if (!stored) {
      setPinnable(new Set());
      return;
    }
    let current = true;
    getPinnableMessages(chatId)
      .then((ids) => current && setPinnable(new Set(ids)))
      .catch(() => current && setPinnable(new Set()));
    return () => {
      current = false;
    };
  }, [chatId, stored, listKey]);
  return pinnable;
}
