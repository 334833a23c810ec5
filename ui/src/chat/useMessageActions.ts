// What the user does to single messages: the context menu, the reaction picker
// and editing in place. A switch of chat, Escape and a click elsewhere close
// what is open.
import { useEffect, useState, type MouseEvent } from 'react';
import type { Reaction, StoredMessage } from '../native/records';
import { isDeleted } from '../store/displayText';
import { useAppStoreApi } from '../store/StoreContext';
import { useWindowEvent } from '../kit/useWindowEvent';
import { isEditable } from './editable';
import type { MenuActions, MenuTarget } from './MessageContextMenu';
import { hasOwnReaction } from './reactionPills';
import { shownText } from './searchMatches';

const ignore = () => {};

interface EditTarget {
  messageId: number;
  text: string;
  error: string | null;
}

export interface MessageActionsContext {
  chatId: number;
  messages: readonly StoredMessage[];
  texts: Readonly<Record<number, string>>;
  reactions: Readonly<Record<number, Reaction[]>>;
  ownKey: string | undefined;
  // The messages the service named when they were posted: only those can be pinned.
  pinnable: ReadonlySet<number>;
}

// What the menu's entries do beyond this hook's own state.
export interface MenuHandlers {
  reply(target: MenuTarget): void;
  forward(target: MenuTarget): void;
  pin(target: MenuTarget): void;
  remove(target: MenuTarget): void;
}

export function useMessageActions({ chatId, messages, texts, reactions, ownKey, pinnable }: MessageActionsContext) {
  const store = useAppStoreApi();
  const [menu, setMenu] = useState<MenuTarget | null>(null);
  const [pickerFor, setPickerFor] = useState<number | null>(null);
  const [edit, setEdit] = useState<EditTarget | null>(null);

  useEffect(() => {
    setMenu(null);
    setPickerFor(null);
    setEdit(null);
  }, [chatId]);
  useWindowEvent('lumora:escape', () => {
    setMenu(null);
    setPickerFor(null);
    setEdit(null);
  });
  useWindowEvent('click', () => {
    setMenu(null);
    setPickerFor(null);
  });

  const toggleReaction = (messageId: number, emoji: string) => {
    const state = store.getState();
    const action = hasOwnReaction(reactions[messageId], ownKey, emoji) ? state.removeReaction : state.addReaction;
    action(messageId, chatId, emoji).catch(ignore);
    setPickerFor(null);
    setMenu(null);
  };

  const startEdit = (messageId: number, text: string) => {
    setMenu(null);
    setEdit({ messageId, text, error: null });
  };

  // Arrow up in an empty composer edits the newest own text.
  const editLast = () => {
    const last = [...messages].reverse().find((message) => isEditable(message, ownKey));
    if (!last) return false;
    startEdit(last.id, shownText(last, texts));
    return true;
  };

  const submitEdit = async () => {
    if (!edit) return;
    try {
      await store.getState().editMessage(edit.messageId, chatId, edit.text);
      setEdit((current) => (current?.messageId === edit.messageId ? null : current));
    } catch (error) {
      setEdit((current) =>
        current?.messageId === edit.messageId
          ? { ...current, error: `Не удалось изменить сообщение: ${String(error)}` }
          : current,
      );
    }
  };

  // The bubble's editor while the message is edited.
  const editorOf = (messageId: number) =>
    edit?.messageId === messageId
      ? {
          text: edit.text,
          error: edit.error,
          onChange: (text: string) => setEdit({ ...edit, text }),
          onSubmit: () => void submitEdit(),
          onCancel: () => setEdit(null),
        }
      : null;

  const openMenu = (message: StoredMessage, event: Pick<MouseEvent, 'clientX' | 'clientY'>) => {
    setPickerFor(null);
    setMenu({
      messageId: message.id,
      x: event.clientX,
      y: event.clientY,
      isMine: message.sender_key === ownKey,
      deleted: isDeleted(message),
      editable: isEditable(message, ownKey),
      pinnable: pinnable.has(message.id) && !isDeleted(message),
      contentType: message.content_type,
      text: shownText(message, texts),
    });
  };

  const togglePicker = (messageId: number) => {
    setMenu(null);
    setPickerFor((current) => (current === messageId ? null : messageId));
  };

  const menuActions = (target: MenuTarget, handlers: MenuHandlers): MenuActions => ({
    react: (emoji) => toggleReaction(target.messageId, emoji),
    reply: () => handlers.reply(target),
    copy: () => void navigator.clipboard?.writeText(target.text).catch(ignore),
    forward: () => handlers.forward(target),
    pin: () => handlers.pin(target),
    edit: () => startEdit(target.messageId, target.text),
    remove: () => handlers.remove(target),
  });

  return {
    menu,
    closeMenu: () => setMenu(null),
    menuActions,
    openMenu,
    pickerFor,
    togglePicker,
    toggleReaction,
    editorOf,
    editLast,
  };
}
