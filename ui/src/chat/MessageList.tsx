// The open chat's messages grouped by day, with the button for an older page,
// the peer's typing and the way back to the end.
import { useMemo, type KeyboardEvent, type MouseEvent, type RefObject } from 'react';
import { useRovingFocus } from '../kit/useRovingFocus';
import type { Contact, Reaction, StoredMessage } from '../native/records';
import { useArrivalAnnouncement } from './useArrivalAnnouncement';
import { groupByDay } from './dayGroups';
import { MessageBubble, type MessageBubbleProps } from './MessageBubble';
import './chat.css';
import { counted, type WordForms } from '../kit/plural';

export interface MessageListProps {
  messages: readonly StoredMessage[];
  texts: Readonly<Record<number, string>>;
  reactions: Readonly<Record<number, Reaction[]>>;
  contacts: readonly Contact[];
  ownKey: string | undefined;
  peerTyping: boolean;
  paging: {
    listRef: RefObject<HTMLDivElement | null>;
    endRef: RefObject<HTMLDivElement | null>;
    hasMore: boolean;
    loadingOlder: boolean;
    atEnd: boolean;
    changes: number;
    loadOlder(): Promise<void>;
    onScroll(): void;
    scrollToEnd(): void;
  };
  register(id: number): (element: HTMLDivElement | null) => void;
  jumpTo(messageId: number): void;
  search: { query: string; currentId: number | undefined; isMatch(messageId: number): boolean };
  actions: {
    editorOf(messageId: number): MessageBubbleProps['edit'];
    openMenu(message: StoredMessage, event: Pick<MouseEvent, 'clientX' | 'clientY'>): void;
    toggleReaction(messageId: number, emoji: string): void;
    pickerFor: number | null;
    togglePicker(messageId: number): void;
  };
}

// "↓ 1 новое", "↓ 3 новых": the messages that came in below the view.
const NEW_WORDS: WordForms = { one: 'новое', few: 'новых', many: 'новых' };

const spokenTime = (seconds: number) =>
  new Date(seconds * 1000).toLocaleString('ru-RU', { day: 'numeric', month: 'long', hour: '2-digit', minute: '2-digit' });

export function MessageList({
  messages,
  texts,
  reactions,
  contacts,
  ownKey,
  peerTyping,
  paging,
  register,
  jumpTo,
  search,
  actions,
}: MessageListProps) {
  const { listRef, endRef, hasMore, loadingOlder, atEnd, changes } = paging;
  const byId = useMemo(() => new Map(messages.map((message) => [message.id, message])), [messages]);
  const groups = groupByDay(messages, (message) => message.timestamp, new Date());
  const roving = useRovingFocus({ items: '.message-item', start: 'last', activates: false }, listRef);

  const senderOf = (key: string) => {
    if (key === ownKey) return 'Вы';
    const author = contacts.find((candidate) => candidate.public_key === key);
    return author?.local_alias || author?.nickname || `${key.slice(0, 8)}…`;
  };
  const arrival = useArrivalAnnouncement(messages, ownKey, (message) => {
    // A file, picture or voice message is said by its kind, not by its record; a text once it is opened.
    const text = message.content_type === 'text' ? texts[message.id] : message.content_type;
    return text === undefined ? null : `Новое сообщение от ${senderOf(message.sender_key)}: ${text}`;
  });
  // Shift+F10 and the menu key open a focused message's menu beside it.
  const openMenuBeside = (message: StoredMessage, item: HTMLElement) => {
    const box = item.getBoundingClientRect();
    actions.openMenu(message, { clientX: box.left + 24, clientY: box.top + 24 });
  };
  const menuKeys = (message: StoredMessage) => (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.target !== event.currentTarget) return;
    if (event.key !== 'ContextMenu' && !(event.key === 'F10' && event.shiftKey)) return;
    event.preventDefault();
    openMenuBeside(message, event.currentTarget);
  };

  const replyOf = (message: StoredMessage) => {
    if (message.reply_to === null || message.reply_to === undefined) return { quote: null, sender: null };
    const replied = byId.get(message.reply_to);
    const quote = texts[message.reply_to] ?? replied?.plaintext ?? null;
    let sender: string | null = null;
    if (replied) {
      if (replied.sender_key === ownKey) sender = 'Вы';
      else {
        const author = contacts.find((candidate) => candidate.public_key === replied.sender_key);
        sender = author?.local_alias || author?.nickname || null;
      }
    }
    return { quote, sender };
  };

  return (
    <div className="message-pane">
      {/* Each line is a block of its own: WebKitGTK tells the accessibility bus of a live region's added
          children, never of text changed inside it. */}
      <div className="visually-hidden" role="status">
        {arrival ? <div key={arrival.messageId}>{arrival.text}</div> : null}
      </div>
      <div
        ref={listRef}
        className="message-list"
        role="region"
        aria-label="Сообщения"
        onScroll={paging.onScroll}
        onFocus={roving.onFocus}
        onKeyDown={roving.onKeyDown}
      >
        {hasMore ? (
          <div className="older-page">
            <button
              type="button"
              disabled={loadingOlder}
              className={loadingOlder ? 'older-page-button loading' : 'older-page-button'}
              onClick={() => void paging.loadOlder()}
            >
              {loadingOlder ? '⏳ Загрузка…' : '↑ Загрузить ещё'}
            </button>
          </div>
        ) : null}
        {messages.length === 0 ? (
          <div className="chat-placeholder">
            <div className="chat-placeholder-lock">🔒</div>
            Сообщения зашифрованы E2E.
            <br />
            Напишите первое сообщение!
          </div>
        ) : null}
        {groups.map((group) => (
          <div key={group.key} className="day-group">
            <div className="date-separator">
              <span>{group.label}</span>
            </div>
            {group.items.map((message) => {
              if (message.content_type === 'system') {
                return (
                  <div key={message.id} ref={register(message.id)} className="system-line">
                    {message.content}
                  </div>
                );
              }
              const { quote, sender } = replyOf(message);
              const replyTo = message.reply_to;
              return (
                <div
                  key={message.id}
                  ref={register(message.id)}
                  className="message-item"
                  role="article"
                  aria-label={`${senderOf(message.sender_key)}, ${spokenTime(message.timestamp)}`}
                  onKeyDown={menuKeys(message)}
                  onContextMenu={(event) => {
                    // The menu key on the focused item itself; a click on the bubble has its own handler.
                    if (event.target !== event.currentTarget) return;
                    event.preventDefault();
                    openMenuBeside(message, event.currentTarget);
                  }}
                >
                  <MessageBubble
                    message={message}
                    isMine={message.sender_key === ownKey}
                    text={texts[message.id] ?? ''}
                    reactions={reactions[message.id] ?? []}
                    ownKey={ownKey}
                    edit={actions.editorOf(message.id)}
                    onContextMenu={(event) => actions.openMenu(message, event)}
                    onToggleReaction={(emoji) => actions.toggleReaction(message.id, emoji)}
                    pickerOpen={actions.pickerFor === message.id}
                    onTogglePicker={() => actions.togglePicker(message.id)}
                    replyQuote={quote}
                    replySender={sender}
                    onJumpToReply={replyTo ? () => jumpTo(replyTo) : undefined}
                    searchQuery={search.isMatch(message.id) ? search.query : undefined}
                    searchCurrent={search.currentId === message.id}
                  />
                </div>
              );
            })}
          </div>
        ))}
        {peerTyping ? (
          <div className="chat-row theirs typing-indicator">
            <div className="chat-bubble theirs typing-bubble">
              {[0, 1, 2].map((delay) => (
                <span key={delay} className="typing-dot" />
              ))}
            </div>
          </div>
        ) : null}
        <div ref={endRef} className="list-end" />
      </div>
      {/* Kept above the composer whatever its height (reply bar, emoji panel). */}
      {!atEnd ? (
        <button type="button" className="jump-to-end" onClick={paging.scrollToEnd}>
          ↓ {changes > 0 ? (changes > 99 ? '99+ новых' : counted(changes, NEW_WORDS)) : 'Вниз'}
        </button>
      ) : null}
    </div>
  );
}
