import { vi } from 'vitest';
import type { MessageListProps } from '../chat/MessageList';
import type { StoredMessage } from '../native/records';
import { contact } from './fixtures';

export const fox = contact('fox-key', { nickname: 'Лиса' });

// The message list's props for a chat with Fox, opened at its end with nothing
// searched or edited; `changes` replaces whole members.
export function messageListProps(messages: StoredMessage[], changes: Partial<MessageListProps> = {}): MessageListProps {
  return {
    messages,
    texts: Object.fromEntries(messages.map((entry) => [entry.id, entry.plaintext ?? ''])),
    reactions: {},
    contacts: [fox],
    ownKey: 'my-key',
    peerTyping: false,
    paging: {
      listRef: { current: null },
      endRef: { current: null },
      hasMore: false,
      loadingOlder: false,
      atEnd: true,
      changes: 0,
      loadOlder: async () => {},
      onScroll: () => {},
      scrollToEnd: () => {},
    },
    register: () => () => {},
    jumpTo: () => {},
    search: { query: '', currentId: undefined, isMatch: () => false },
    actions: { editorOf: () => null, openMenu: vi.fn(), toggleReaction: () => {}, pickerFor: null, togglePicker: () => {} },
    ...changes,
  };
}
