// One message of the open chat's list: the item the keyboard's roving focus and
// a screen reader land on, with its bubble. A row renders again only when what
// it shows changed: an event elsewhere in the list (the peer's typing, another
// message arriving, a page loaded again with equal records) leaves it as it is.
import { memo, useCallback, type KeyboardEvent, type MouseEvent } from 'react';
import { dateFormat } from '../kit/dateFormats';
import type { Reaction, StoredMessage } from '../native/records';
import { MessageBubble, type EditState } from './MessageBubble';

// What a row does, the same object for every row and every render.
export interface MessageRowHandlers {
  register(id: number): (element: HTMLDivElement | null) => void;
  openMenu(message: StoredMessage, event: Pick<MouseEvent, 'clientX' | 'clientY'>): void;
  toggleReaction(messageId: number, emoji: string): void;
  togglePicker(messageId: number): void;
  jumpTo(messageId: number): void;
}

export interface MessageRowProps {
  message: StoredMessage;
  senderName: string;
  isMine: boolean;
  text: string;
  reactions: readonly Reaction[];
  ownKey: string | undefined;
  edit: EditState | null;
  pickerOpen: boolean;
  replyQuote: string | null;
  replySender: string | null;
  searchQuery: string | undefined;
  searchCurrent: boolean;
  handlers: MessageRowHandlers;
}

const spokenTime = (seconds: number) =>
  dateFormat('ru-RU', { day: 'numeric', month: 'long', hour: '2-digit', minute: '2-digit' }).format(new Date(seconds * 1000));

function MessageRowItem({ message, senderName, edit, handlers, ...shown }: MessageRowProps) {
  const { register, openMenu, toggleReaction, togglePicker, jumpTo } = handlers;
  const id = message.id;
  const replyTo = message.reply_to;
  const registered = useCallback((element: HTMLDivElement | null) => register(id)(element), [register, id]);
  // Shift+F10 and the menu key open a focused message's menu beside it.
  const openMenuBeside = (item: HTMLElement) => {
    const box = item.getBoundingClientRect();
    openMenu(message, { clientX: box.left + 24, clientY: box.top + 24 });
  };
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.target !== event.currentTarget) return;
    if (event.key !== 'ContextMenu' && !(event.key === 'F10' && event.shiftKey)) return;
    event.preventDefault();
    openMenuBeside(event.currentTarget);
  };
  return (
    <div
      ref={registered}
      className="message-item"
      role="article"
      aria-label={`${senderName}, ${spokenTime(message.timestamp)}`}
      onKeyDown={onKeyDown}
      onContextMenu={(event) => {
        // The menu key on the focused item itself; a click on the bubble has its own handler.
        if (event.target !== event.currentTarget) return;
        event.preventDefault();
        openMenuBeside(event.currentTarget);
      }}
    >
      <MessageBubble
        message={message}
        isMine={shown.isMine}
        text={shown.text}
        reactions={shown.reactions}
        ownKey={shown.ownKey}
        edit={edit}
        onContextMenu={(event) => openMenu(message, event)}
        onToggleReaction={(emoji) => toggleReaction(id, emoji)}
        pickerOpen={shown.pickerOpen}
        onTogglePicker={() => togglePicker(id)}
        replyQuote={shown.replyQuote}
        replySender={shown.replySender}
        onJumpToReply={replyTo ? () => jumpTo(replyTo) : undefined}
        searchQuery={shown.searchQuery}
        searchCurrent={shown.searchCurrent}
      />
    </div>
  );
}

function sameFields<T extends object>(a: T, b: T): boolean {
  const keys = Object.keys(a) as (keyof T)[];
  return keys.length === Object.keys(b).length && keys.every((key) => a[key] === b[key]);
}

const same = <T,>(a: T, b: T) => a === b;

// How each prop is compared; the type makes a new prop name its comparison.
// Records come anew with every load of the page: equal fields are the same row.
// A row being edited renders with every change of its editor.
const sameProp: { [Key in keyof MessageRowProps]-?: (a: MessageRowProps[Key], b: MessageRowProps[Key]) => boolean } = {
  message: sameFields,
  reactions: (a, b) => a.length === b.length && a.every((reaction, index) => sameFields(reaction, b[index])),
  edit: (a, b) => a === null && b === null,
  senderName: same,
  isMine: same,
  text: same,
  ownKey: same,
  pickerOpen: same,
  replyQuote: same,
  replySender: same,
  searchQuery: same,
  searchCurrent: same,
  handlers: same,
};

export function sameRow(previous: MessageRowProps, next: MessageRowProps): boolean {
  return (Object.keys(sameProp) as (keyof MessageRowProps)[]).every((key) =>
    (sameProp[key] as (a: unknown, b: unknown) => boolean)(previous[key], next[key]),
  );
}

export const MessageRow = memo(MessageRowItem, sameRow);
