import type { AppStore } from '../store/appStore';
import { isStoredChatId } from '../store/selection';

const ignore = () => {};

// After a file or voice note: the open chat reloads; a placeholder whose first
// message this was gives its tab to the stored chat the send created.
export async function reloadAfterSend(store: AppStore, peerKey: string): Promise<void> {
  const { activeChat } = store.getState();
  if (!activeChat) return;
  if (isStoredChatId(activeChat.id)) {
    await store.getState().loadMessages(activeChat.id);
    return;
  }
  await store.getState().loadChats().catch(ignore);
  const { chats } = store.getState();
  const stored =
    chats.find((chat) => chat.chat_type === 'direct' && chat.peer_key === peerKey) ??
    chats.find((chat) => chat.peer_key === peerKey);
  if (stored) store.getState().adoptStoredChat(activeChat.id, stored);
}
