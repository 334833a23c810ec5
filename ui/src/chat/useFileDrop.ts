// Files dropped on the chat view go to a direct chat's peer; while files are
// dragged over it the view says so.
import { useState, type DragEvent } from 'react';
import type { Chat } from '../native/records';
import { useAppStoreApi } from '../store/StoreContext';
import { sendAttachment } from './attachments';
import { refreshAfterSend } from '../store/afterSend';

export function useFileDrop(chat: Chat) {
  const store = useAppStoreApi();
  const [dragDepth, setDragDepth] = useState(0);

  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    setDragDepth(0);
    const peer = chat.chat_type === 'direct' ? chat.peer_key : null;
    if (!peer) return;
    for (const file of Array.from(event.dataTransfer.files)) {
      void sendAttachment(file, peer, (text) => store.getState().addToast({ type: 'error', title: text })).then((sent) => {
        if (sent) return refreshAfterSend(store.getState, peer);
      });
    }
  };

  return {
    dragging: dragDepth > 0,
    targetProps: {
      onDragEnter: (event: DragEvent) => {
        event.preventDefault();
        setDragDepth((depth) => depth + 1);
      },
      onDragLeave: () => setDragDepth((depth) => Math.max(0, depth - 1)),
      onDragOver: (event: DragEvent) => event.preventDefault(),
      onDrop,
    },
  };
}
