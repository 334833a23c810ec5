// What a window does with each native event that concerns the whole interface.
import { signatureVerdict } from '../calls/callSignature';
import { UNSEALED_MARK } from '../chat/unsealedMark';
import { currentMediaEngine, NO_ENGINE_TEXT } from '../media/currentEngine';
import { isolateName } from '../kit/bidi';
import { plainPreview } from '../markup/plainText';
import type { EventHandlers } from '../native/events';
import type { Contact, MessageStatus } from '../native/records';
import type { AppStore } from '../store/appStore';
import type { Page } from '../store/types';
import type { IncomingCall } from '../viewSlots/shellViews';

export interface Sounds {
  message(): void;
  online(): void;
  offline(): void;
  nudge(): void;
}

export interface EventContext {
  store: AppStore;
  sounds: Sounds;
  // Plays a sound when the user's settings allow sounds.
  playSound(sound: () => void): void;
  notifyWhenHidden(title: string, body: string): void;
  // One notification per chat: a new one replaces the chat's last.
  notifyChatMessage(chatId: number, title: string, body: string): void;
  // Whether this window has the keyboard focus.
  isFocused(): boolean;
  navigate(page: Page): void;
  showIncomingCall(call: IncomingCall): void;
  shakeWindow(): void;
}

export type { EventHandlers };

// The events a feature folder handles itself, beside the shell's own; features.ts
// lists them as it lists the folders' store slices.
export type FeatureEventHandlers = (store: AppStore) => EventHandlers;

const ignore = () => {};

// Why the window's page had to be loaded again (its web process ended).
const PAGE_END_TEXTS: Record<string, string> = {
  crashed: 'Процесс страницы аварийно завершился; несохранённый ввод мог пропасть.',
  memory: 'Процесс страницы превысил предел памяти и был остановлен; несохранённый ввод мог пропасть.',
  terminated: 'Процесс страницы был остановлен извне; несохранённый ввод мог пропасть.',
};

// The delivery states an outbox announcement may set; "failed" is a cancelled or
// refused delivery, so its mark changes at once instead of at the next load.
const ANNOUNCED_STATUSES: readonly string[] = ['sent', 'delivered', 'read', 'failed'] satisfies MessageStatus[];
const isAnnouncedStatus = (status: unknown): status is MessageStatus =>
  typeof status === 'string' && ANNOUNCED_STATUSES.includes(status);

export function displayName(contact: Contact): string {
  return contact.local_alias || contact.nickname;
}

export function createEventHandlers(context: EventContext): EventHandlers {
  const { store, sounds, playSound, notifyWhenHidden } = context;
  const state = () => store.getState();
  // Calls and nudges are accepted only from people the user has accepted.
  const knownContact = (publicKey: string | undefined) =>
    publicKey ? state().contacts.find((contact) => contact.public_key === publicKey && !contact.is_blocked) : undefined;
  const reloadChats = () => state().loadChats().catch(ignore);
  // A contact's shown name, else the start of the key.
  const nameOfKey = (publicKey: string) => {
    const contact = state().contacts.find((candidate) => candidate.public_key === publicKey);
    return contact ? displayName(contact) : publicKey.slice(0, 10);
  };

  return {
    // A sticker comes unsealed and without a name: its sender is named from the
    // contact list by the key.
    'new-message': async ({ chat_id, sender_pk, sender_name, preview }) => {
      const senderName = typeof sender_name === 'string' && sender_name !== '' ? sender_name : nameOfKey(sender_pk);
      await reloadChats();
      const { activeChat, chats } = state();
      const forActiveChat = activeChat && (activeChat.id === chat_id || activeChat.peer_key === sender_pk);
      // Only the chat the user is looking at goes without one.
      if (!(forActiveChat && context.isFocused()))
        context.notifyChatMessage(chat_id, isolateName(senderName), plainPreview(preview));
      if (activeChat && forActiveChat) {
        const stored = activeChat.id < 0 ? chats.find((chat) => chat.id === chat_id) : undefined;
        if (stored) state().adoptStoredChat(activeChat.id, stored);
        else void state().loadMessages(chat_id);
        return;
      }
      state().addToast({
        type: 'message',
        title: senderName,
        body: plainPreview(preview),
        chatId: chat_id,
        senderPk: sender_pk,
      });
      playSound(sounds.message);
    },

    'contact-request': ({ sender_pk, nickname }) => {
      state().loadContactRequests().catch(ignore);
      const title = 'Запрос контакта';
      const body = `${isolateName(nickname)} хочет добавить вас в контакты`;
      state().addToast({ type: 'request', title, body, senderPk: sender_pk });
      playSound(sounds.message);
      notifyWhenHidden(title, body);
    },

    'contact-accepted': () => state().loadContacts().catch(ignore),

    navigate: (page) => context.navigate(page as Page),

    'tray-status-change': (status) => state().setMyStatus(status),

    typing: ({ sender_pk, is_typing }) => {
      if (sender_pk) state().setTyping(sender_pk, Boolean(is_typing));
    },

    'contact-status': ({ pk, status, status_text, avatar }) => {
      const previous = state().contacts.find((contact) => contact.public_key === pk)?.status;
      state().updateContactStatus(pk, status, status_text, avatar);
      if (status === 'online' && previous !== 'online') playSound(sounds.online);
      else if (status === 'offline' && previous === 'online') playSound(sounds.offline);
    },

    'reaction-update': ({ message_id, sender_pk, emoji, action }) => state().updateReaction(message_id, sender_pk, emoji, action),

    // The chat list's preview follows an edit of the message it shows.
    'message-edited': ({ message_id, new_content }) => {
      state().applyMessageEdit(message_id, new_content);
      return reloadChats();
    },

    // An own message stored by this window or another (a chat pop-out and the
    // main window show the same chat): every copy of the chat shows it at once.
    'message-sent': ({ chat_id, msg_id }) => {
      const { activeChat, messages } = state();
      if (activeChat?.id === chat_id && !messages.some((message) => message.id === msg_id)) void state().loadMessages(chat_id);
      return reloadChats();
    },

    'message-deleted': ({ message_id }) => state().applyMessageDelete(message_id),

    'group-left': reloadChats,

    'group-dissolved': ({ group_id }) => {
      const { activeChat } = state();
      if (activeChat?.chat_type === 'group' && activeChat.group_id === group_id) state().setActiveChat(null);
      return reloadChats();
    },

    'outbox-updated': ({ msg_id, status }) => {
      if (isAnnouncedStatus(status)) state().applyMessageStatus(msg_id, status);
      return reloadChats();
    },

    'server-connected': () => state().setServerConnected(true),

    'server-disconnected': () => state().setServerConnected(false),

    'server-auth-failed': () => state().setServerConnected(false),

    // The sender is named from the contact list by the key the service vouches
    // for, never by the payload's own name. A gift relayed as a chat message
    // (sender_pk) counts only from a contact; the store's own notice (from_pk)
    // from someone else shows the key's start; a notice without a key, its name.
    'gift-received': ({ gift_name, message, sender_pk, from_pk, from_name }) => {
      const relayed = typeof sender_pk === 'string';
      const key = relayed ? sender_pk : from_pk;
      const sender = knownContact(key);
      if (relayed && !sender) return;
      const unnamed = typeof key === 'string' ? key.slice(0, 10) : typeof from_name === 'string' ? from_name : '';
      const name = isolateName(sender ? displayName(sender) : unnamed);
      const text = typeof message === 'string' ? message : '';
      // A gift travels unsealed: its words are the service's to write.
      state().addToast({
        type: 'message',
        title: `Подарок: ${isolateName(typeof gift_name === 'string' ? gift_name : '')}`,
        body: `${text ? `От ${name}: ${text}` : `От ${name}`} (${UNSEALED_MARK})`,
      });
    },

    'call-invite': ({ from_pk, call_type, data, verdict }) => {
      const caller = knownContact(from_pk);
      if (!from_pk || !caller) return;
      const fromName = displayName(caller) || from_pk.slice(0, 10);
      // Without an engine the call cannot be taken: it is told as missed, and why.
      if (!currentMediaEngine()) {
        const title = '📞 Пропущенный звонок';
        notifyWhenHidden(title, `${isolateName(fromName)}: ${NO_ENGINE_TEXT}`);
        state().addToast({ type: 'message', title, body: `${isolateName(fromName)}: ${NO_ENGINE_TEXT}`, senderPk: from_pk });
        return;
      }
      context.showIncomingCall({
        fromPk: from_pk,
        fromName,
        callType: call_type || 'audio',
        offer: data,
        verdict,
      });
      // A refused description does not ring: its overlay only says why it ended.
      if (signatureVerdict(verdict) === 'refused') return;
      const title = '📞 Входящий звонок';
      notifyWhenHidden(title, `${isolateName(fromName)} звонит вам`);
      state().addToast({ type: 'message', title, body: fromName });
    },

    nudge: ({ sender_pk }) => {
      const sender = knownContact(sender_pk);
      if (!sender) return;
      context.shakeWindow();
      playSound(sounds.nudge);
      const title = '🔔 Жужжалка!';
      const body = `${isolateName(displayName(sender) || 'Контакт')} вас разбудил!`;
      state().addToast({ type: 'message', title, body, senderPk: sender_pk });
      notifyWhenHidden(title, body);
    },

    'download-finished': ({ path }) => state().addToast({ type: 'success', title: 'Файл сохранён', body: path }),

    'download-failed': ({ error }) => state().addToast({ type: 'error', title: 'Не удалось сохранить файл', body: error }),

    'page-restored': ({ reason }) =>
      state().addToast({ type: 'error', title: 'Окно загружено заново', body: PAGE_END_TEXTS[reason] ?? PAGE_END_TEXTS.crashed }),

    // Chosen in the desktop's notification: the chat is opened as a toast opens it.
    'open-chat': async ({ chat_id }) => {
      const find = () => state().chats.find((chat) => chat.id === chat_id);
      if (!find()) await reloadChats();
      const chat = find();
      if (!chat) return;
      state().setActiveChat(chat);
      context.navigate('main');
    },

    'read-receipt': ({ peer_pk }) => state().applyReadReceipt(peer_pk),

    'group-invite': reloadChats,

    'pin-update': ({ chat_id, pinned, message_id, text, sender_key }) =>
      state().applyPinUpdate(chat_id, pinned ? { messageId: message_id, text: text ?? '', senderKey: sender_key ?? '' } : null),

    // The poll message was stored or changed: the open chat shows it anew.
    'poll-update': ({ chat_id }) => {
      const { activeChat } = state();
      if (activeChat?.id === chat_id) return state().loadMessages(chat_id);
      return reloadChats();
    },

    'group-message': ({ chat_id, group_id, sender_name, preview }) => {
      const { activeChat } = state();
      const forActiveChat = activeChat?.chat_type === 'group' && activeChat.group_id === group_id;
      const body = plainPreview(preview);
      if (!(forActiveChat && context.isFocused())) context.notifyChatMessage(chat_id, isolateName(sender_name), body);
      if (activeChat && forActiveChat) return state().loadMessages(activeChat.id);
      state().addToast({ type: 'message', title: sender_name, body, chatId: chat_id });
      playSound(sounds.message);
      return reloadChats();
    },
  };
}
