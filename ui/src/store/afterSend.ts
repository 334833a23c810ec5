// What a send changes in the chat selection. The open chat reloads; a
// placeholder tab of the peer the send went to gives its place to the stored
// chat the send created. The active chat stays the one the user has open, which
// may be another by now: a voice note or a file may finish after a switch.
import { isStoredChatId } from './selection';
import type { AppState } from './types';

const ignore = () => {};

export async function refreshAfterSend(state: () => AppState, peerKey: string): Promise<void> {
  const { activeChat, openTabs } = state();
  if (activeChat && isStoredChatId(activeChat.id)) void state().loadMessages(activeChat.id);
  const placeholder = [activeChat, ...openTabs].find(
    (tab) => tab !== null && !isStoredChatId(tab.id) && tab.peer_key === peerKey,
  );
  await state().loadChats().catch(ignore);
  if (!placeholder) return;
  const { chats } = state();
  const stored =
    chats.find((chat) => chat.chat_type === 'direct' && chat.peer_key === peerKey) ??
    chats.find((chat) => chat.peer_key === peerKey);
  if (stored) state().adoptStoredChat(placeholder.id, stored);
}
