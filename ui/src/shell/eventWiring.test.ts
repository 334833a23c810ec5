import { beforeEach, describe, expect, it, vi } from 'vitest';
import { notifyChatMessage, notifyDesktopWhenHidden } from '../notify/desktopNotification';
import { createAppStore, type AppStore } from '../store/appStore';
import { placeholderChat } from '../store/selection';
import type { Toast } from '../store/types';
import { installFakeBridge, settle, type FakeBridge } from '../test/fakeBridge';
import { chat, contact, message } from '../test/fixtures';
import { setPageVisibility } from '../test/visibility';
import { createEventHandlers, type EventContext, type EventHandlers } from './eventWiring';

// Whether the window has a media engine, as each row arranges it.
const engine = vi.hoisted(() => ({ available: false }));
vi.mock('../media/currentEngine', () => ({
  NO_ENGINE_TEXT: 'Звонки недоступны: движок без WebRTC',
  currentMediaEngine: () => (engine.available ? {} : null),
}));

let bridge: FakeBridge;
let store: AppStore;
let context: EventContext & { played: string[] };
let handlers: EventHandlers;
let focused: boolean;
const state = () => store.getState();

beforeEach(() => {
  engine.available = false;
  bridge = installFakeBridge()
    .answer('get_contacts', [])
    .answer('get_chats', [])
    .answer('get_messages', [message(1), message(2, { sender_key: 'me' })])
    .answer('mark_read', null)
    .answer('get_reactions', [])
    .answer('get_contact_requests', [])
    .answer('set_status', null);
  store = createAppStore();
  store.setState({
    contacts: [
      contact('friend', { nickname: 'Друг', local_alias: 'Дружище', status: 'away' }),
      contact('pal', { nickname: 'Приятель', status: 'online' }),
      contact('blocked', { is_blocked: true }),
    ],
  });
  const played: string[] = [];
  focused = true;
  context = {
    played,
    store,
    sounds: {
      message: () => played.push('message'),
      online: () => played.push('online'),
      offline: () => played.push('offline'),
      nudge: () => played.push('nudge'),
    },
    playSound: (sound) => sound(),
    notifyWhenHidden: vi.fn(),
    notifyChatMessage: vi.fn(),
    isFocused: () => focused,
    navigate: vi.fn(),
    showIncomingCall: vi.fn(),
    shakeWindow: vi.fn(),
  };
  handlers = createEventHandlers(context);
});

async function selectChat(selected: ReturnType<typeof chat>) {
  state().setActiveChat(selected);
  await settle(30);
  bridge.calls.length = 0;
}

interface Row {
  event: keyof EventHandlers;
  payload: unknown;
  arrange?: () => Promise<void> | void;
  toasts?: Array<Partial<Toast>>;
  sounds?: string[];
  notifications?: Array<[string, string]>;
  chatNotifications?: Array<[number, string, string]>;
  then?: () => void | Promise<void>;
}

const rows: Array<[string, Row]> = [
  [
    'pin-update sets the bar of its chat, and an unpin removes it',
    {
      event: 'pin-update',
      payload: { chat_id: 3, pinned: true, message_id: 8, text: 'x'.repeat(70), sender_key: 'peer-3' },
      arrange: () => state().applyPinUpdate(4, { messageId: 1, text: 'другой чат', senderKey: 'p' }),
      then: async () => {
        expect(state().pins[3]).toEqual({ messageId: 8, text: 'x'.repeat(60), senderKey: 'peer-3' });
        await handlers['pin-update']?.({ chat_id: 4, pinned: false, message_id: null, text: '', sender_key: '' });
        expect(Object.keys(state().pins)).toEqual(['3']);
      },
    },
  ],
  [
    'poll-update of the active chat reloads its messages',
    {
      event: 'poll-update',
      payload: { chat_id: 1, msg_id: 5, poll: {} },
      arrange: () => selectChat(chat(1)),
      then: () => expect(bridge.callsOf('get_messages')).toEqual([{ chatId: 1, limit: 50 }]),
    },
  ],
  [
    'poll-update of another chat reloads only the chat list',
    {
      event: 'poll-update',
      payload: { chat_id: 2, msg_id: 5, poll: {} },
      arrange: () => selectChat(chat(1)),
      then: () => {
        expect(bridge.callsOf('get_messages')).toEqual([]);
        expect(bridge.callsOf('get_chats')).toHaveLength(1);
      },
    },
  ],
  [
    "new-message for another chat: toast of the plain text, sound and the chat's notification",
    {
      event: 'new-message',
      payload: { chat_id: 2, msg_id: 5, sender_pk: 'friend', sender_name: 'Дружище', preview: '**привет**' },
      arrange: () => selectChat(chat(1)),
      toasts: [{ type: 'message', title: 'Дружище', body: 'привет', chatId: 2, senderPk: 'friend' }],
      sounds: ['message'],
      chatNotifications: [[2, '\u2068Дружище\u2069', 'привет']],
      then: () => expect(bridge.callsOf('get_chats')).toHaveLength(1),
    },
  ],
  ...(
    [
      ['a contact', 'friend', 'Дружище'],
      ['someone who is no contact', 'StrangerKey12345', 'StrangerKe'],
    ] as const
  ).map(([who, sender, name]): [string, Row] => [
    `a sticker from ${who}, which comes without a name, is named by the key`,
    {
      event: 'new-message',
      payload: { chat_id: 2, msg_id: 5, sender_pk: sender, preview: '[Стикер]' },
      toasts: [{ type: 'message', title: name, body: '[Стикер]', chatId: 2, senderPk: sender }],
      sounds: ['message'],
      chatNotifications: [[2, `\u2068${name}\u2069`, '[Стикер]']],
    },
  ]),
  [
    'new-message for the active chat of the focused window reloads it quietly',
    {
      event: 'new-message',
      payload: { chat_id: 1, msg_id: 5, sender_pk: 'peer-1', sender_name: 'x', preview: 'y' },
      arrange: () => selectChat(chat(1)),
      then: () => expect(bridge.callsOf('get_messages')).toEqual([{ chatId: 1, limit: 50 }]),
    },
  ],
  [
    'new-message for the active chat of a window without focus reloads it and notifies',
    {
      event: 'new-message',
      payload: { chat_id: 1, msg_id: 5, sender_pk: 'peer-1', sender_name: 'x', preview: 'y' },
      arrange: async () => {
        await selectChat(chat(1));
        focused = false;
      },
      chatNotifications: [[1, '\u2068x\u2069', 'y']],
      then: () => expect(bridge.callsOf('get_messages')).toEqual([{ chatId: 1, limit: 50 }]),
    },
  ],
  [
    'new-message for an open placeholder selects the stored chat',
    {
      event: 'new-message',
      payload: { chat_id: 9, msg_id: 5, sender_pk: 'peer-9', sender_name: 'x', preview: 'y' },
      arrange: () => {
        state().setActiveChat(placeholderChat('peer-9'));
        bridge.answer('get_chats', [chat(9, { peer_key: 'peer-9' })]);
      },
      then: () => {
        expect(state().activeChat?.id).toBe(9);
        expect(bridge.callsOf('get_messages')).toContainEqual({ chatId: 9, limit: 50 });
      },
    },
  ],
  [
    'contact-request',
    {
      event: 'contact-request',
      payload: { sender_pk: 'stranger', nickname: 'Незнакомец' },
      toasts: [
        {
          type: 'request',
          title: 'Запрос контакта',
          body: '\u2068Незнакомец\u2069 хочет добавить вас в контакты',
          senderPk: 'stranger',
        },
      ],
      sounds: ['message'],
      notifications: [['Запрос контакта', '\u2068Незнакомец\u2069 хочет добавить вас в контакты']],
      then: () => expect(bridge.callsOf('get_contact_requests')).toHaveLength(1),
    },
  ],
  [
    'contact-accepted reloads the contacts',
    {
      event: 'contact-accepted',
      payload: { pk: 'new', nickname: 'Новый' },
      then: () => expect(bridge.callsOf('get_contacts')).toHaveLength(1),
    },
  ],
  [
    'navigate',
    {
      event: 'navigate',
      payload: 'settings',
      then: () => expect(context.navigate).toHaveBeenCalledWith('settings'),
    },
  ],
  [
    'tray-status-change',
    {
      event: 'tray-status-change',
      payload: 'dnd',
      then: () => {
        expect(state().myStatus).toBe('dnd');
        expect(bridge.callsOf('set_status')).toEqual([{ status: 'dnd', text: '' }]);
      },
    },
  ],
  [
    'typing',
    {
      event: 'typing',
      payload: { sender_pk: 'friend', is_typing: true },
      then: () => expect(state().typingUsers).toEqual({ friend: true }),
    },
  ],
  [
    'contact-status away to online plays the online sound',
    {
      event: 'contact-status',
      payload: { pk: 'friend', status: 'online', status_text: '', avatar: '' },
      sounds: ['online'],
      then: () => expect(state().contacts[0].status).toBe('online'),
    },
  ],
  [
    'contact-status online to offline plays the offline sound',
    {
      event: 'contact-status',
      payload: { pk: 'pal', status: 'offline', status_text: '', avatar: '' },
      sounds: ['offline'],
    },
  ],
  [
    'contact-status away to offline plays nothing',
    {
      event: 'contact-status',
      payload: { pk: 'friend', status: 'offline', status_text: '', avatar: '' },
      then: () => expect(state().contacts[0].status).toBe('offline'),
    },
  ],
  [
    'reaction-update',
    {
      event: 'reaction-update',
      payload: { message_id: 1, sender_pk: 'friend', emoji: '👍', action: 'add' },
      then: () => expect(state().reactions[1].map((r) => r.emoji)).toEqual(['👍']),
    },
  ],
  [
    'message-edited shows the new text and the chat list preview that follows it',
    {
      event: 'message-edited',
      payload: { message_id: 1, new_content: 'исправлено' },
      arrange: async () => {
        await selectChat(chat(1, { last_message: 'Вы: было' }));
        bridge.answer('get_chats', [chat(1, { last_message: 'Вы: исправлено' })]);
      },
      then: () => {
        expect(state().decryptedMessages[1]).toBe('исправлено');
        expect(state().chats.map((shown) => shown.last_message)).toEqual(['Вы: исправлено']);
      },
    },
  ],
  [
    'message-sent by another window into the open chat loads it at once',
    {
      event: 'message-sent',
      payload: { chat_id: 1, msg_id: 9 },
      arrange: () => selectChat(chat(1)),
      then: () => {
        expect(bridge.callsOf('get_messages')).toEqual([{ chatId: 1, limit: 50 }]);
        expect(bridge.callsOf('get_chats').length).toBeGreaterThan(0);
      },
    },
  ],
  [
    'message-sent of a message the open chat shows already, or of another chat, reloads only the chat list',
    {
      event: 'message-sent',
      payload: { chat_id: 1, msg_id: 2 },
      arrange: () => selectChat(chat(1)),
      then: async () => {
        await handlers['message-sent']?.({ chat_id: 7, msg_id: 70 });
        expect(bridge.callsOf('get_messages')).toEqual([]);
        expect(bridge.callsOf('get_chats')).toHaveLength(2);
      },
    },
  ],
  [
    'message-deleted',
    {
      event: 'message-deleted',
      payload: { message_id: 1 },
      arrange: () => selectChat(chat(1)),
      then: () => expect(state().decryptedMessages[1]).toBe('[Сообщение удалено]'),
    },
  ],
  [
    'group-left reloads the chats',
    {
      event: 'group-left',
      payload: { group_id: 'g', chat_id: 4 },
      then: () => expect(bridge.callsOf('get_chats')).toHaveLength(1),
    },
  ],
  [
    'group-dissolved of the active group deselects it',
    {
      event: 'group-dissolved',
      payload: { group_id: 'g1' },
      arrange: () => selectChat(chat(4, { chat_type: 'group', peer_key: null, group_id: 'g1' })),
      then: () => {
        expect(state().activeChat).toBeNull();
        expect(bridge.callsOf('get_chats')).toHaveLength(1);
      },
    },
  ],
  [
    'outbox-updated sets the status of the loaded message and reloads the chats',
    {
      event: 'outbox-updated',
      payload: { msg_id: 2, status: 'delivered' },
      arrange: () => selectChat(chat(1)),
      then: () => {
        expect(state().messages[1].status).toBe('delivered');
        expect(bridge.callsOf('get_chats')).toHaveLength(1);
      },
    },
  ],
  [
    'outbox-updated with failed marks a queued message not delivered at once',
    {
      event: 'outbox-updated',
      payload: { msg_id: 2, status: 'failed', chat_id: 1 },
      arrange: async () => {
        bridge.answer('get_messages', [message(1), message(2, { sender_key: 'me', status: 'queued' })]);
        await selectChat(chat(1));
      },
      then: () => expect(state().messages[1].status).toBe('failed'),
    },
  ],
  [
    'outbox-updated with a status the page does not know leaves the message as it is',
    {
      event: 'outbox-updated',
      payload: { msg_id: 2, status: 'sending', chat_id: 1 },
      arrange: async () => {
        bridge.answer('get_messages', [message(1), message(2, { sender_key: 'me', status: 'queued' })]);
        await selectChat(chat(1));
      },
      then: () => expect(state().messages[1].status).toBe('queued'),
    },
  ],
  [
    'server-connected',
    {
      event: 'server-connected',
      payload: null,
      then: () => expect(state().serverConnected).toBe(true),
    },
  ],
  [
    'server-disconnected',
    {
      event: 'server-disconnected',
      payload: null,
      arrange: () => state().setServerConnected(true),
      then: () => expect(state().serverConnected).toBe(false),
    },
  ],
  [
    'server-auth-failed',
    {
      event: 'server-auth-failed',
      payload: null,
      arrange: () => state().setServerConnected(true),
      then: () => expect(state().serverConnected).toBe(false),
    },
  ],
  [
    'a gift notice of the store names the contact by its key, not by the name it carries',
    {
      event: 'gift-received',
      payload: { gift_name: 'Роза', from_pk: 'friend', from_name: 'Самозванец', message: 'с праздником' },
      toasts: [
        {
          type: 'message',
          title: 'Подарок: \u2068Роза\u2069',
          body: 'От \u2068Дружище\u2069: с праздником (через сервер, без шифрования)',
        },
      ],
    },
  ],
  [
    'a gift notice without a message',
    {
      event: 'gift-received',
      payload: { gift_name: 'Роза', from_pk: 'pal', from_name: 'Друг', message: null },
      toasts: [
        { type: 'message', title: 'Подарок: \u2068Роза\u2069', body: 'От \u2068Приятель\u2069 (через сервер, без шифрования)' },
      ],
    },
  ],
  [
    'a gift notice from someone who is no contact shows the start of the key',
    {
      event: 'gift-received',
      payload: { gift_name: 'Роза', from_pk: 'StrangerKey12345', from_name: 'Друг', message: '' },
      toasts: [
        { type: 'message', title: 'Подарок: \u2068Роза\u2069', body: 'От \u2068StrangerKe\u2069 (через сервер, без шифрования)' },
      ],
    },
  ],
  [
    'a gift notice without a key names its sender by the name it carries',
    {
      event: 'gift-received',
      payload: { gift_name: 'Роза', from_name: 'Друг', message: 'привет' },
      toasts: [
        {
          type: 'message',
          title: 'Подарок: \u2068Роза\u2069',
          body: 'От \u2068Друг\u2069: привет (через сервер, без шифрования)',
        },
      ],
    },
  ],
  [
    'a gift relayed as a chat message from a contact',
    {
      event: 'gift-received',
      payload: { type: 'gift', sender_pk: 'friend', gift_name: 'Роза', from_name: 'Самозванец', content: '' },
      toasts: [
        { type: 'message', title: 'Подарок: \u2068Роза\u2069', body: 'От \u2068Дружище\u2069 (через сервер, без шифрования)' },
      ],
    },
  ],
  ...(['stranger', 'blocked'] as const).map((sender): [string, Row] => [
    `a gift relayed as a chat message from a ${sender} key shows nothing`,
    {
      event: 'gift-received',
      payload: { type: 'gift', sender_pk: sender, gift_name: 'Роза', from_name: 'Друг', message: 'привет' },
      toasts: [],
    },
  ]),
  [
    'call-invite from a contact',
    {
      event: 'call-invite',
      payload: { from_pk: 'friend', data: { type: 'offer', sdp: 'v=0', signature: 's' }, verdict: 'verified' },
      arrange: () => {
        engine.available = true;
      },
      toasts: [{ type: 'message', title: '📞 Входящий звонок', body: 'Дружище' }],
      notifications: [['📞 Входящий звонок', '\u2068Дружище\u2069 звонит вам']],
      then: () =>
        expect(context.showIncomingCall).toHaveBeenCalledWith({
          fromPk: 'friend',
          fromName: 'Дружище',
          callType: 'audio',
          offer: { type: 'offer', sdp: 'v=0', signature: 's' },
          verdict: 'verified',
        }),
    },
  ],
  ...(['refused', undefined, 'trusted'].map((verdict) => [
    `call-invite whose signature the native side ${verdict ? `calls ${verdict}` : 'gave no verdict'} shows its overlay and does not ring`,
    {
      event: 'call-invite',
      payload: { from_pk: 'friend', data: { type: 'offer', sdp: 'v=0', signature: 's' }, verdict },
      arrange: () => {
        engine.available = true;
      },
      toasts: [],
      notifications: [],
      then: () =>
        expect(context.showIncomingCall).toHaveBeenCalledWith({
          fromPk: 'friend',
          fromName: 'Дружище',
          callType: 'audio',
          offer: { type: 'offer', sdp: 'v=0', signature: 's' },
          verdict,
        }),
    },
  ]) as Array<[string, Row]>),
  [
    'call-invite while the window has no media engine is a missed call',
    {
      event: 'call-invite',
      payload: { from_pk: 'friend', call_type: 'video', data: { type: 'offer', sdp: 'v=0' } },
      toasts: [
        {
          type: 'message',
          title: '📞 Пропущенный звонок',
          body: '\u2068Дружище\u2069: Звонки недоступны: движок без WebRTC',
          senderPk: 'friend',
        },
      ],
      notifications: [['📞 Пропущенный звонок', '\u2068Дружище\u2069: Звонки недоступны: движок без WebRTC']],
      then: () => expect(context.showIncomingCall).not.toHaveBeenCalled(),
    },
  ],
  ...(['stranger', 'blocked', undefined].map((from_pk) => [
    `call-invite from ${from_pk ?? 'nobody'} is ignored`,
    {
      event: 'call-invite',
      payload: { from_pk, call_type: 'video', data: {} },
      then: () => expect(context.showIncomingCall).not.toHaveBeenCalled(),
    },
  ]) as Array<[string, Row]>),
  [
    'nudge from a contact',
    {
      event: 'nudge',
      payload: { sender_pk: 'pal' },
      toasts: [{ type: 'message', title: '🔔 Жужжалка!', body: '\u2068Приятель\u2069 вас разбудил!', senderPk: 'pal' }],
      sounds: ['nudge'],
      notifications: [['🔔 Жужжалка!', '\u2068Приятель\u2069 вас разбудил!']],
      then: () => expect(context.shakeWindow).toHaveBeenCalledTimes(1),
    },
  ],
  [
    'nudge from a stranger is ignored',
    {
      event: 'nudge',
      payload: { sender_pk: 'stranger' },
      then: () => expect(context.shakeWindow).not.toHaveBeenCalled(),
    },
  ],
  [
    'a finished download says where the file went',
    {
      event: 'download-finished',
      payload: { path: '/home/u/Загрузки/lumora-chat-a-1.txt' },
      toasts: [{ type: 'success', title: 'Файл сохранён', body: '/home/u/Загрузки/lumora-chat-a-1.txt' }],
    },
  ],
  [
    'a failed download says why',
    {
      event: 'download-failed',
      payload: { error: 'No space left on device' },
      toasts: [{ type: 'error', title: 'Не удалось сохранить файл', body: 'No space left on device' }],
    },
  ],
  [
    'read-receipt marks the own messages of the peer chat read',
    {
      event: 'read-receipt',
      payload: { peer_pk: 'peer-1' },
      arrange: () => selectChat(chat(1)),
      then: () => expect(state().messages.map((m) => m.status)).toEqual(['sent', 'read']),
    },
  ],
  [
    'group-invite reloads the chats',
    {
      event: 'group-invite',
      payload: { group_id: 'g' },
      then: () => expect(bridge.callsOf('get_chats')).toHaveLength(1),
    },
  ],
  [
    'group-message for another chat: toast and notification of the plain text',
    {
      event: 'group-message',
      payload: { chat_id: 4, group_id: 'g1', sender_name: 'Друг', preview: '*всем* привет' },
      toasts: [{ type: 'message', title: 'Друг', body: 'всем привет', chatId: 4 }],
      sounds: ['message'],
      chatNotifications: [[4, '\u2068Друг\u2069', 'всем привет']],
    },
  ],
  [
    'group-message for the active group of the focused window reloads it quietly',
    {
      event: 'group-message',
      payload: { chat_id: 4, group_id: 'g1', sender_name: 'Друг', preview: 'всем привет' },
      arrange: () => selectChat(chat(4, { chat_type: 'group', peer_key: null, group_id: 'g1' })),
      then: () => expect(bridge.callsOf('get_messages')).toEqual([{ chatId: 4, limit: 50 }]),
    },
  ],
  [
    'group-message for the active group of a window without focus reloads it and notifies',
    {
      event: 'group-message',
      payload: { chat_id: 4, group_id: 'g1', sender_name: 'Друг', preview: 'всем привет' },
      arrange: async () => {
        await selectChat(chat(4, { chat_type: 'group', peer_key: null, group_id: 'g1' }));
        focused = false;
      },
      chatNotifications: [[4, '\u2068Друг\u2069', 'всем привет']],
      then: () => expect(bridge.callsOf('get_messages')).toEqual([{ chatId: 4, limit: 50 }]),
    },
  ],
  [
    'page-restored says once why the page was loaded again',
    {
      event: 'page-restored',
      payload: { reason: 'memory' },
      toasts: [
        {
          type: 'error',
          title: 'Окно загружено заново',
          body: 'Процесс страницы превысил предел памяти и был остановлен; несохранённый ввод мог пропасть.',
        },
      ],
    },
  ],
  [
    'open-chat from a notification opens that chat in the main page, loading the list when needed',
    {
      event: 'open-chat',
      payload: { chat_id: 5 },
      arrange: () => {
        bridge.answer('get_chats', [chat(4), chat(5, { peer_key: 'pal' })]);
      },
      then: () => {
        expect(state().activeChat?.id).toBe(5);
        expect(context.navigate).toHaveBeenCalledWith('main');
      },
    },
  ],
  [
    'open-chat of a chat that is not there does nothing',
    {
      event: 'open-chat',
      payload: { chat_id: 99 },
      then: () => {
        expect(state().activeChat).toBeNull();
        expect(context.navigate).not.toHaveBeenCalled();
      },
    },
  ],
];

describe('native events', () => {
  it.each(rows)('%s', async (_, row) => {
    await row.arrange?.();
    const handler = handlers[row.event] as (payload: unknown) => unknown;
    await handler(row.payload);
    await settle(30);
    expect(state().toasts.map(({ id: _id, ...toast }) => toast)).toEqual(row.toasts ?? []);
    expect(context.played).toEqual(row.sounds ?? []);
    expect(vi.mocked(context.notifyWhenHidden).mock.calls).toEqual(row.notifications ?? []);
    expect(vi.mocked(context.notifyChatMessage).mock.calls).toEqual(row.chatNotifications ?? []);
    await row.then?.();
  });

  it('leaves the events of views that have not landed to them', () => {
    for (const event of ['org-message', 'org-task-update', 'update-available-tray', 'call-answer']) {
      expect(handlers).not.toHaveProperty(event);
    }
  });
});

describe('desktop notification when hidden', () => {
  it.each([
    ['visible', []],
    ['hidden', [{ title: 'Запрос контакта', body: 'тело' }]],
  ] as const)('while the page is %s', async (visibility, expected) => {
    bridge.answer('plugin:notification|notify', null);
    setPageVisibility(visibility);
    notifyDesktopWhenHidden('Запрос контакта', 'тело');
    await vi.dynamicImportSettled();
    await settle();
    expect(bridge.callsOf('plugin:notification|notify')).toEqual(expected);
    setPageVisibility('visible');
  });
});

describe('desktop notification of a chat', () => {
  it("carries the chat's tag, so that the shell replaces the chat's last one", async () => {
    bridge.answer('plugin:notification|notify', null);
    for (let i = 0; i < 3; i += 1) notifyChatMessage(7, 'Друг', `сообщение ${i}`);
    notifyChatMessage(8, 'Приятель', 'привет');
    await vi.dynamicImportSettled();
    await settle();
    const tags = bridge.callsOf('plugin:notification|notify').map((call) => call.tag);
    expect(tags).toEqual(['chat-7', 'chat-7', 'chat-7', 'chat-8']);
  });
});
