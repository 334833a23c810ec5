// The open chat's messages grouped by day, with the button for an older page,
// the peer's typing and the way back to the end. Only the rows near the view
// are in the document (a virtual list): a chat scrolled back through thousands
// of messages costs the page what a few screens of them do. The rows kept
// rendered wherever the list stands are the keyboard's Tab stop, the search's
// current match and a replied-to message being jumped to.
import { useLayoutEffect, useMemo, useRef, useState, type MouseEvent, type RefObject } from 'react';
import { counted, type WordForms } from '../kit/plural';
import type { Contact, Reaction, StoredMessage } from '../native/records';
import { useArrivalAnnouncement } from './useArrivalAnnouncement';
import { listEntries } from './listEntries';
import type { MessageBubbleProps } from './MessageBubble';
import { MessageRow, type MessageRowHandlers } from './MessageRow';
import { useMessageFocus } from './useMessageFocus';
import { useVirtualRows } from './useVirtualRows';
import './chat.css';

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

const NO_REACTIONS: readonly Reaction[] = [];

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
  const entries = useMemo(() => listEntries(messages, new Date()), [messages]);
  const indexOf = useMemo(
    () => new Map(entries.flatMap((entry, index) => (entry.kind === 'message' ? [[entry.message.id, index]] : []))),
    [entries],
  );
  const focus = useMessageFocus(entries);
  // A jump to a replied-to message renders its row first, then shows it.
  const [jumpTarget, setJumpTarget] = useState<{ messageId: number } | null>(null);
  const { rows, measureRow, headRef, rowsRef } = useVirtualRows(entries, listRef, [
    focus.stopIndex,
    indexOf.get(search.currentId ?? -1),
    indexOf.get(jumpTarget?.messageId ?? -1),
  ]);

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
  // The rows' handlers stay the same object, reaching the newest props: a row
  // that shows nothing new need not render again for a new handler.
  const latest = useRef({ register, jumpTo, actions, track: focus.track });
  useLayoutEffect(() => {
    latest.current = { register, jumpTo, actions, track: focus.track };
  });
  const handlers = useMemo<MessageRowHandlers>(
    () => ({
      register: (id) => (element) => {
        latest.current.track(id)(element);
        latest.current.register(id)(element);
      },
      openMenu: (message, event) => latest.current.actions.openMenu(message, event),
      toggleReaction: (messageId, emoji) => latest.current.actions.toggleReaction(messageId, emoji),
      togglePicker: (messageId) => latest.current.actions.togglePicker(messageId),
      jumpTo: (messageId) => setJumpTarget({ messageId }),
    }),
    [],
  );
  useLayoutEffect(() => {
    if (jumpTarget) latest.current.jumpTo(jumpTarget.messageId);
  }, [jumpTarget]);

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

  const renderMessage = (message: StoredMessage) => {
    if (message.content_type === 'system') {
      return (
        <div ref={register(message.id)} className="system-line">
          {message.content}
        </div>
      );
    }
    const { quote, sender } = replyOf(message);
    return (
      <MessageRow
        message={message}
        senderName={senderOf(message.sender_key)}
        isMine={message.sender_key === ownKey}
        text={texts[message.id] ?? ''}
        reactions={reactions[message.id] ?? NO_REACTIONS}
        ownKey={ownKey}
        edit={actions.editorOf(message.id)}
        pickerOpen={actions.pickerFor === message.id}
        replyQuote={quote}
        replySender={sender}
        searchQuery={search.isMatch(message.id) ? search.query : undefined}
        searchCurrent={search.currentId === message.id}
        handlers={handlers}
      />
    );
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
        onFocus={focus.onFocus}
        onKeyDown={focus.onKeyDown}
      >
        <div ref={headRef} className="message-list-head">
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
        </div>
        <div ref={rowsRef} className="message-rows">
          {rows.map((row) => {
            const entry = entries[row.index];
            return (
              <div key={row.key} ref={measureRow} data-index={row.index} className="message-slot">
                {entry.kind === 'day' ? (
                  <div className="date-separator">
                    <span>{entry.label}</span>
                  </div>
                ) : (
                  renderMessage(entry.message)
                )}
              </div>
            );
          })}
        </div>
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
