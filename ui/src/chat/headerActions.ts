// The buttons of the open chat's header: which are offered depends on the kind
// of chat, on what the shell can show, and on the user's rights in a group.
import type { Confirmation } from '../kit/ConfirmDialog';
import { downloadText } from '../kit/download';
import { shakePage } from '../local/nudgeShake';
import { currentMediaEngine, NO_ENGINE_TEXT } from '../media/currentEngine';
import { openChatWindow, sendNudge } from '../native/commands';
import type { Chat, StoredMessage } from '../native/records';
import type { AppStore } from '../store/appStore';
import { isStoredChatId } from '../store/selection';
import type { OutgoingCall } from '../viewSlots/shellViews';
import type { HeaderAction } from './headerAction';
import { exportChatText, exportFileName } from './exportChat';

const ignore = () => {};

const isPopOutPage = () => window.location.search.includes('chat=');

export interface HeaderActionsContext {
  store: AppStore;
  chat: Chat;
  title: string;
  messages: readonly StoredMessage[];
  texts: Readonly<Record<number, string>>;
  ownKey: string | undefined;
  ownNickname: string | undefined;
  amAdmin: boolean;
  // Absent where the shell has no such view.
  openProfile?: () => void;
  startCall?: (call: OutgoingCall) => void;
  openGallery(): void;
  confirm(confirmation: Confirmation): void;
}

export function chatHeaderActions(context: HeaderActionsContext): HeaderAction[] {
  const { store, chat, title, messages, texts, ownKey, ownNickname, amAdmin, openProfile, startCall, openGallery, confirm } =
    context;
  const isGroup = chat.chat_type === 'group';
  const actions: HeaderAction[] = [];
  if (openProfile) actions.push({ title: 'Профиль', icon: 'person', run: openProfile });
  if (isStoredChatId(chat.id) && !isPopOutPage()) {
    actions.push({
      title: 'Открепить чат в отдельное окно',
      icon: 'popOut',
      run: () => void openChatWindow(chat.id).catch((error) => console.error('[popout] open failed', error)),
    });
  }
  actions.push({ title: 'Медиагалерея', icon: 'gallery', run: openGallery });
  actions.push({
    title: 'Экспорт в .txt',
    icon: 'download',
    run: () => {
      const now = new Date();
      const text = exportChatText({ title, messages, texts, ownKey, ownNickname, now });
      downloadText(exportFileName(title, now.getTime()), text);
    },
  });
  if (!isGroup && chat.peer_key && startCall) {
    const peer = chat.peer_key;
    // Offered whatever the peer's presence; without an engine the button says why not.
    const call = (callType: OutgoingCall['callType']) => {
      if (!currentMediaEngine()) store.getState().addToast({ type: 'error', title: NO_ENGINE_TEXT });
      else startCall({ toPk: peer, toName: title, callType });
    };
    actions.push({ title: 'Голосовой звонок', icon: 'phone', run: () => call('audio') });
    actions.push({ title: 'Видеозвонок', icon: 'video', run: () => call('video') });
  }
  if (!isGroup && chat.peer_key) {
    const peer = chat.peer_key;
    actions.push({
      title: 'Жужжалка (разбудить контакта)',
      icon: 'bell',
      run: () =>
        void sendNudge(peer)
          .then(shakePage)
          .catch((error) => console.error('[nudge] send failed', error)),
    });
  }
  if (!isGroup) {
    actions.push({
      title: 'Удалить чат',
      icon: 'trash',
      danger: true,
      run: () =>
        confirm({
          text: 'Удалить этот чат?',
          action: () => {
            store.getState().deleteChat(chat.id).catch(ignore);
            store.getState().setActiveChat(null);
          },
        }),
    });
  } else if (chat.group_id) {
    const groupId = chat.group_id;
    actions.push({
      title: 'Покинуть группу',
      icon: 'leave',
      run: () => confirm({ text: 'Покинуть группу?', action: () => void store.getState().leaveGroup(groupId).catch(ignore) }),
    });
    if (amAdmin) {
      actions.push({
        title: 'Удалить группу',
        icon: 'trash',
        danger: true,
        run: () =>
          confirm({
            text: 'Удалить группу для всех участников?',
            action: () => void store.getState().deleteGroup(groupId).catch(ignore),
          }),
      });
    }
  }
  return actions;
}
