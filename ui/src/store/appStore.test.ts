import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Chat, Reaction, StoredMessage } from '../native/records';
import { deferred, installFakeBridge, settle, type FakeBridge } from '../test/fakeBridge';
import { chat, contact, message, settings } from '../test/fixtures';
import { setPageVisibility } from '../test/visibility';
import { createAppStore, type AppSlice, type AppStore } from './appStore';
import { placeholderChat } from './selection';
import type { AppState } from './types';

let bridge: FakeBridge;
let store: AppStore;
const state = () => store.getState();

beforeEach(() => {
  localStorage.clear();
  setPageVisibility('visible');
  bridge = installFakeBridge()
    .answer('get_contacts', [])
    .answer('get_chats', [])
    .answer('get_messages', [])
    .answer('mark_read', null)
    .answer('get_reactions', [])
    .answer('set_status', null);
  store = createAppStore();
});

afterEach(() => {
  vi.useRealTimers();
});

function openTabs(...ids: number[]): Chat[] {
  const chats = ids.map((id) => chat(id));
  for (const tab of chats) state().openTab(tab);
  return chats;
}

describe('chat selection', () => {
  it('selects a placeholder as a tab without loading messages, reloading the contacts', async () => {
    const placeholder = placeholderChat('peer-x');
    state().setActiveChat(placeholder);
    await settle();
    expect(state().openTabs).toEqual([placeholder]);
    expect(placeholder.id).toBeLessThan(0);
    expect(state().activeTabId).toBe(placeholder.id);
    expect(bridge.callsOf('get_messages')).toEqual([]);
    expect(bridge.callsOf('get_contacts')).toHaveLength(1);
  });

  it('loads the selected chat: newest 50 messages, read mark, texts and grouped reactions', async () => {
    const reactions: Reaction[] = [
      { id: 1, message_id: 11, sender_key: 'a', emoji: '👍', created_at: 1 },
      { id: 2, message_id: 12, sender_key: 'a', emoji: '🔥', created_at: 2 },
      { id: 3, message_id: 11, sender_key: 'b', emoji: '😀', created_at: 3 },
    ];
    bridge.answer('get_messages', [message(11), message(12)]).answer('get_reactions', reactions);
    state().setActiveChat(chat(4));
    await settle(30);
    expect(bridge.callsOf('get_messages')).toEqual([{ chatId: 4, limit: 50 }]);
    expect(bridge.callsOf('mark_read')).toEqual([{ chatId: 4 }]);
    expect(state().decryptedMessages).toEqual({ 11: 'text 11', 12: 'text 12' });
    expect(state().reactions).toEqual({ 11: [reactions[0], reactions[2]], 12: [reactions[1]] });
    expect(bridge.callsOf('get_chats')).toHaveLength(1);
  });

  it('drops an answer that arrives after another chat was selected', async () => {
    const late = deferred<StoredMessage[]>();
    bridge.answer('get_messages', (args: { chatId: number }) =>
      args.chatId === 1 ? late.promise : [message(21, { chat_id: 2 })],
    );
    state().setActiveChat(chat(1));
    state().setActiveChat(chat(2));
    await settle(30);
    late.resolve([message(1)]);
    await settle(30);
    expect(state().activeChat?.id).toBe(2);
    expect(state().messages.map((m) => m.id)).toEqual([21]);
    expect(Object.keys(state().decryptedMessages)).toEqual(['21']);
    expect(bridge.callsOf('mark_read')).toEqual([{ chatId: 2 }]);
  });

  it('drops reactions that arrive after another chat was selected', async () => {
    const late = deferred<Reaction[]>();
    bridge
      .answer('get_messages', [message(1)])
      .answer('get_reactions', (args: { chatId: number }) => (args.chatId === 1 ? late.promise : []));
    state().setActiveChat(chat(1));
    await settle(30);
    state().switchTab(chat(1).id);
    state().setActiveChat(null);
    late.resolve([{ id: 1, message_id: 1, sender_key: 'a', emoji: '👍', created_at: 1 }]);
    await settle(30);
    expect(state().reactions).toEqual({});
  });

  it('empties the message state when the active chat fails to load', async () => {
    bridge.answer('get_messages', [message(1)]);
    state().setActiveChat(chat(1));
    await settle(30);
    bridge.fail('get_messages', 'database is locked');
    await state().loadMessages(1);
    expect(state().messages).toEqual([]);
    expect(state().decryptedMessages).toEqual({});
  });

  it('does not mark messages read while the window is hidden, and marks the open chat read when shown', async () => {
    bridge.answer('get_messages', [message(1)]);
    setPageVisibility('hidden');
    state().setActiveChat(chat(3));
    await settle(30);
    expect(bridge.callsOf('mark_read')).toEqual([]);
    const chatsLoads = bridge.callsOf('get_chats').length;
    setPageVisibility('visible');
    await state().markActiveChatRead();
    expect(bridge.callsOf('mark_read')).toEqual([{ chatId: 3 }]);
    expect(bridge.callsOf('get_chats').length).toBe(chatsLoads + 1);
  });

  it('switches only to an open tab, without reloading the contacts', async () => {
    openTabs(1, 2);
    await settle(30);
    const contactLoads = bridge.callsOf('get_contacts').length;
    state().switchTab(1);
    state().switchTab(99);
    await settle(30);
    expect(state().activeTabId).toBe(1);
    expect(state().activeChat?.id).toBe(1);
    expect(bridge.callsOf('get_contacts').length).toBe(contactLoads);
  });
});

describe('tabs', () => {
  it('closing the active tab selects the last remaining one and reloads it', async () => {
    openTabs(1, 2, 3);
    state().switchTab(2);
    await settle(30);
    bridge.calls.length = 0;
    state().closeTab(2);
    expect(state().openTabs.map((t) => t.id)).toEqual([1, 3]);
    expect(state().activeTabId).toBe(3);
    expect(state().activeChat?.id).toBe(3);
    expect(state().messages).toEqual([]);
    await settle(30);
    expect(bridge.callsOf('get_messages')).toEqual([{ chatId: 3, limit: 50 }]);
  });

  it('closing another tab keeps the selection and reloads the active chat', async () => {
    bridge.answer('get_messages', [message(5)]);
    openTabs(1, 2);
    await settle(30);
    bridge.calls.length = 0;
    state().closeTab(1);
    expect(state().activeTabId).toBe(2);
    expect(state().messages.map((m) => m.id)).toEqual([5]);
    await settle(30);
    expect(bridge.callsOf('get_messages')).toEqual([{ chatId: 2, limit: 50 }]);
  });

  it('closing the last tab leaves nothing selected', () => {
    openTabs(1);
    state().closeTab(1);
    expect(state().activeChat).toBeNull();
    expect(state().activeTabId).toBeNull();
  });

  it('keeps the ten most recently closed tabs and reopens the most recent as active', () => {
    const tabs = openTabs(...Array.from({ length: 11 }, (_, i) => i + 1));
    for (const tab of tabs) state().closeTab(tab.id);
    expect(state().recentlyClosedTabs.map((t) => t.id)).toEqual([11, 10, 9, 8, 7, 6, 5, 4, 3, 2]);
    state().reopenLastClosedTab();
    expect(state().activeTabId).toBe(11);
    expect(state().openTabs.map((t) => t.id)).toEqual([11]);
    expect(state().recentlyClosedTabs[0].id).toBe(10);
  });

  it('reopening with no closed tab changes nothing', () => {
    const before = state();
    state().reopenLastClosedTab();
    expect(state()).toBe(before);
  });

  it('unpins a tab when it closes, and reorders tabs', () => {
    openTabs(1, 2, 3);
    state().togglePinTab(2);
    expect([...state().pinnedTabIds]).toEqual([2]);
    state().reorderTabs(0, 2);
    expect(state().openTabs.map((t) => t.id)).toEqual([2, 3, 1]);
    state().closeTab(2);
    expect(state().pinnedTabIds.size).toBe(0);
  });
});

describe('older messages', () => {
  it('puts the new ones before the loaded ones and answers how many arrived', async () => {
    bridge.answer('get_messages', (args: { before?: number }) =>
      args.before === undefined ? [message(5), message(6)] : [message(3), message(4), message(5)],
    );
    state().setActiveChat(chat(1));
    await settle(30);
    bridge.calls.length = 0;
    await expect(state().loadMoreMessages(1, { timestamp: 1_700_000_005, id: 5 })).resolves.toBe(3);
    expect(state().messages.map((m) => m.id)).toEqual([3, 4, 5, 6]);
    expect(state().decryptedMessages[3]).toBe('text 3');
    // The page ends at the oldest message's second and id: its second's older messages come too.
    expect(bridge.callsOf('get_messages')).toEqual([{ chatId: 1, limit: 50, before: 1_700_000_005, beforeId: 5 }]);
    expect(bridge.callsOf('mark_read')).toEqual([]);
  });

  it.each([
    ['for a chat that is not active', () => state().loadMoreMessages(9, { timestamp: 1, id: 1 })],
    ['when the load fails', () => (bridge.fail('get_messages', 'boom'), state().loadMoreMessages(1, { timestamp: 1, id: 1 }))],
  ])('answers 0 %s', async (_, load) => {
    state().setActiveChat(chat(1));
    await settle(30);
    await expect(load()).resolves.toBe(0);
  });
});

describe('reactions, edits, deletions and delivery', () => {
  beforeEach(async () => {
    bridge.answer('get_messages', [message(1), message(2, { status: 'sent' })]);
    state().setActiveChat(chat(1));
    await settle(30);
  });

  it('adds a reaction once per sender and emoji, and removes it again', () => {
    state().updateReaction(1, 'a', '👍', 'add');
    const once = state().reactions;
    state().updateReaction(1, 'a', '👍', 'add');
    expect(state().reactions).toBe(once);
    state().updateReaction(1, 'b', '👍', 'add');
    expect(state().reactions[1].map((r) => r.sender_key)).toEqual(['a', 'b']);
    state().updateReaction(1, 'a', '👍', 'remove');
    expect(state().reactions[1].map((r) => r.sender_key)).toEqual(['b']);
  });

  it('applies an edit and a deletion to the loaded message', () => {
    state().applyMessageEdit(1, 'new text');
    expect(state().decryptedMessages[1]).toBe('new text');
    expect(state().messages[0].edited_at).not.toBeNull();
    state().applyMessageDelete(2);
    expect(state().messages[1].is_deleted).toBe(true);
    expect(state().decryptedMessages[2]).toBe('[Сообщение удалено]');
  });

  it('sets a delivered status on the loaded message and ignores other ids', () => {
    state().applyMessageStatus(2, 'delivered');
    state().applyMessageStatus(77, 'read');
    expect(state().messages.map((m) => m.status)).toEqual(['sent', 'delivered']);
  });

  it('keeps an announced status over a load that was read before it, but never moves a status back', async () => {
    const stale = deferred<StoredMessage[]>();
    bridge.answer('get_messages', () => stale.promise);
    void state().loadMessages(1);
    // Announced before the load's answer, and for a message the list does not hold yet.
    state().applyMessageStatus(3, 'sent');
    state().applyMessageStatus(2, 'read');
    state().applyMessageStatus(2, 'sent');
    stale.resolve([message(2, { status: 'queued' }), message(3, { status: 'queued' }), message(4, { status: 'queued' })]);
    await settle(30);
    expect(state().messages.map((m) => m.status)).toEqual(['read', 'sent', 'queued']);

    bridge.answer('get_messages', [message(2, { status: 'read' }), message(3, { status: 'delivered' })]);
    await state().loadMessages(1);
    expect(state().messages.map((m) => m.status)).toEqual(['read', 'delivered']);
  });

  it('a cancelled or refused delivery stays failed over a stale queued load, and a send again goes on from there', async () => {
    bridge.answer('get_messages', [message(1), message(2, { status: 'queued' })]);
    await state().loadMessages(1);
    state().applyMessageStatus(2, 'failed');
    expect(state().messages[1].status).toBe('failed');
    await state().loadMessages(1);
    expect(state().messages[1].status).toBe('failed');
    state().applyMessageStatus(2, 'sent');
    expect(state().messages[1].status).toBe('sent');
    state().applyMessageStatus(2, 'failed');
    expect(state().messages[1].status).toBe('sent');
  });

  it('keeps a read receipt over a later stale load, and an older page gets the known status too', async () => {
    bridge.answer('get_messages', [message(1), message(2, { sender_key: 'my-key', status: 'queued' })]);
    await state().loadMessages(1);
    state().applyReadReceipt('peer-1');
    bridge.answer('get_messages', [message(2, { sender_key: 'my-key', status: 'sent' })]);
    await state().loadMessages(1);
    expect(state().messages.map((m) => m.status)).toEqual(['read']);

    state().applyMessageStatus(9, 'delivered');
    bridge.answer('get_messages', [message(9, { status: 'queued' })]);
    await state().loadMoreMessages(1, { timestamp: 1, id: 1 });
    expect(state().messages.map((m) => [m.id, m.status])).toEqual([
      [9, 'delivered'],
      [2, 'read'],
    ]);
  });

  it('deleting the active chat clears the selection and takes its tab away for good', async () => {
    bridge.answer('delete_chat', null);
    store.setState({ chats: [chat(1), chat(2)] });
    state().openTab(chat(2));
    state().togglePinTab(1);
    state().closeTab(2);
    state().switchTab(1);
    await state().deleteChat(1);
    expect(state().chats.map((c) => c.id)).toEqual([2]);
    expect(state().activeChat).toBeNull();
    expect(state().activeTabId).toBeNull();
    expect(state().messages).toEqual([]);
    expect(state().openTabs).toEqual([]);
    expect(state().pinnedTabIds.size).toBe(0);
    // The other closed tab still reopens; the deleted chat never does.
    expect(state().recentlyClosedTabs.map((t) => t.id)).toEqual([2]);
  });

  it('deleting another chat keeps the selection, and a refused delete keeps the tab', async () => {
    state().openTab(chat(2));
    bridge.fail('delete_chat', 'нет такого чата');
    await expect(state().deleteChat(2)).rejects.toBe('нет такого чата');
    expect(state().openTabs.map((t) => t.id)).toEqual([1, 2]);
    bridge.answer('delete_chat', null);
    state().switchTab(1);
    await state().deleteChat(2);
    expect(state().openTabs.map((t) => t.id)).toEqual([1]);
    expect(state().activeChat?.id).toBe(1);
  });

  it('deleting a contact closes the tabs of its chat and of its placeholder', async () => {
    bridge.answer('delete_contact', null);
    const placeholder = placeholderChat('peer-gone');
    state().openTab(chat(5, { peer_key: 'peer-gone' }));
    state().openTab(placeholder);
    state().openTab(chat(6, { chat_type: 'group', peer_key: null, group_id: 'g' }));
    await state().deleteContact('peer-gone');
    expect(state().openTabs.map((t) => t.id)).toEqual([1, 6]);
    expect(state().activeChat?.id).toBe(6);
    expect(bridge.callsOf('delete_contact')).toEqual([{ publicKey: 'peer-gone' }]);
  });
});

describe('sending to a placeholder chat', () => {
  it('switches to the stored chat the first message created', async () => {
    bridge.answer('send_message', 31);
    state().setActiveChat(placeholderChat('peer-9'));
    bridge.answer('get_chats', [chat(9, { peer_key: 'peer-9' })]);
    await state().sendMessage('peer-9', 'привет');
    await settle(30);
    expect(bridge.callsOf('send_message')).toEqual([
      { recipientPk: 'peer-9', text: 'привет', replyTo: null, expireAfter: null, scheduledAt: null },
    ]);
    expect(state().activeChat?.id).toBe(9);
    expect(bridge.callsOf('get_messages')).toContainEqual({ chatId: 9, limit: 50 });
  });

  it('replaces the placeholder tab in place and keeps placeholders of other peers apart', async () => {
    bridge.answer('send_message', 31);
    state().openTab(chat(3));
    const first = placeholderChat('peer-a');
    const second = placeholderChat('peer-b');
    expect(first.id).toBeLessThan(0);
    expect(second.id).toBeLessThan(0);
    expect(second.id).not.toBe(first.id);
    expect(placeholderChat('peer-a').id).toBe(first.id);
    state().openTab(first);
    state().openTab(second);
    state().openTab(chat(4));
    state().switchTab(first.id);
    bridge.answer('get_chats', [chat(3), chat(4), chat(12, { peer_key: 'peer-a' })]);
    await state().sendMessage('peer-a', 'привет');
    await settle(30);
    expect(state().openTabs.map((tab) => tab.id)).toEqual([3, 12, second.id, 4]);
    expect(state().activeTabId).toBe(12);
    expect(state().activeChat?.id).toBe(12);
  });

  it.each([
    ['another placeholder', () => placeholderChat('peer-y')],
    ['a stored chat', () => chat(5, { peer_key: 'peer-y' })],
  ])('keeps %s the user opened while the send was under way active', async (_name, other) => {
    const answer = deferred<number>();
    bridge.answer('send_message', () => answer.promise);
    const x = placeholderChat('peer-x');
    state().setActiveChat(x);
    const sending = state().sendMessage('peer-x', 'привет');
    const y = other();
    state().setActiveChat(y);
    bridge.answer('get_chats', [chat(5, { peer_key: 'peer-y' }), chat(12, { peer_key: 'peer-x' })]);
    answer.resolve(31);
    await sending;
    await settle(30);
    expect(state().activeChat?.id).toBe(y.id);
    expect(state().activeTabId).toBe(y.id);
    expect(state().openTabs.map((tab) => tab.id)).toEqual([12, y.id]);
  });

  it('passes the native refusal on', async () => {
    bridge.fail('send_message', 'Контакт не авторизован.');
    await expect(state().sendMessage('peer-1', 'x')).rejects.toBe('Контакт не авторизован.');
  });
});

describe('contact list loads', () => {
  it('keep the newest load when an older answer comes back after it', async () => {
    // The first load's answer still lists a contact the user blocked meanwhile.
    const stale = deferred<unknown>();
    let loads = 0;
    bridge
      .answer('get_contacts', () => (++loads === 1 ? stale.promise : [contact('b')]))
      .answer('get_blocked_contacts', () => (loads === 1 ? [] : [contact('a', { is_blocked: true })]));
    const first = state().loadContacts();
    await state().loadContacts();
    stale.resolve([contact('a'), contact('b')]);
    await first;
    expect(state().contacts.map((c) => c.public_key)).toEqual(['b']);
    expect(state().blockedContacts.map((c) => c.public_key)).toEqual(['a']);
  });
});

describe('presence', () => {
  it('keeps presence over reloads, in the order of get_contacts', async () => {
    bridge.answer('get_contacts', [contact('b', { status: 'offline' }), contact('a', { status: 'offline' })]);
    await state().loadContacts();
    state().updateContactStatus('a', 'online', 'на связи', 'data:image/png;base64,AA');
    await state().loadContacts();
    expect(state().contacts.map((c) => [c.public_key, c.status, c.status_text, c.avatar_data])).toEqual([
      ['b', 'offline', null, null],
      ['a', 'online', 'на связи', 'data:image/png;base64,AA'],
    ]);
  });

  it('leaves the shown status text alone when the event carries an empty one', async () => {
    bridge.answer('get_contacts', [contact('a', { status_text: 'stored text' })]);
    await state().loadContacts();
    state().updateContactStatus('a', 'away', '', '');
    expect(state().contacts[0]).toMatchObject({ status: 'away', status_text: 'stored text' });
    state().updateContactStatus('a', 'online', 'обедаю');
    state().updateContactStatus('a', 'busy', '');
    await state().loadContacts();
    expect(state().contacts[0]).toMatchObject({ status: 'busy', status_text: 'обедаю' });
  });

  it('keeps the presence a page heard before its identity was known', async () => {
    bridge
      .answer('get_contacts', [contact('a')])
      .answer('get_remembered_email', null)
      .answer('get_identity', { nickname: 'me', public_key: 'k1', has_identity: true })
      .answer('get_settings', settings());
    state().updateContactStatus('a', 'online');
    await state().loadIdentity();
    await state().loadContacts();
    expect(state().contacts[0].status).toBe('online');
  });

  it('forgets presence and delivery statuses when the identity changes', async () => {
    bridge.answer('get_contacts', [contact('a')]);
    state().setIdentity({ nickname: 'me', public_key: 'k1', has_identity: true });
    state().updateContactStatus('a', 'online');
    state().applyMessageStatus(1, 'read');
    state().setIdentity({ nickname: 'me again', public_key: 'k1', has_identity: true });
    expect(state().presence.a?.status).toBe('online');
    state().setIdentity({ nickname: 'other', public_key: 'k2', has_identity: true });
    await state().loadContacts();
    expect(state().contacts[0].status).toBe('offline');
    expect(state().deliveryStatuses).toEqual({});
  });
});

describe('identity', () => {
  it('loads the identity with the account fields, the main page and the stored status and avatar', async () => {
    localStorage.setItem('lumora_user_id', '42');
    bridge
      .answer('get_remembered_email', 'me@example.org')
      .answer('get_identity', { nickname: 'me', public_key: 'k1', has_identity: true })
      .answer('get_settings', settings({ status: 'dnd', avatar_data: 'data:image/png;base64,AA' }));
    await state().loadIdentity();
    expect(state().identity).toEqual({
      nickname: 'me',
      public_key: 'k1',
      has_identity: true,
      email: 'me@example.org',
      user_id: '42',
    });
    expect(state().page).toBe('main');
    expect(state().myStatus).toBe('dnd');
    expect(state().myAvatar).toBe('data:image/png;base64,AA');
  });

  it('stays on onboarding without an identity, and keeps the status when the settings fail', async () => {
    bridge.answer('get_identity', { nickname: '', public_key: '', has_identity: false });
    await state().loadIdentity();
    expect(state().page).toBe('onboarding');
    bridge
      .answer('get_identity', { nickname: 'me', public_key: 'k', has_identity: true })
      .fail('get_settings', 'x')
      .fail('get_remembered_email', 'x');
    await state().loadIdentity();
    expect(state().myStatus).toBe('online');
    // No e-mail could be read: the identity has none rather than a wrong one.
    expect(state().identity).toEqual({ nickname: 'me', public_key: 'k', has_identity: true });
  });

  it('passes a failing get_identity on', async () => {
    bridge.fail('get_identity', 'Cannot open database');
    await expect(state().loadIdentity()).rejects.toBe('Cannot open database');
    expect(state().page).toBe('onboarding');
  });
});

describe('own status', () => {
  it.each([
    ['a blank text saves only the status', '   ', []],
    [
      'a text also goes to the profile, trimmed',
      ' на обеде ',
      [{ nickname: null, avatarUrl: null, statusText: 'на обеде', customId: null }],
    ],
  ])('%s', async (_, text, profileCalls) => {
    bridge.answer('server_update_profile', null);
    state().setMyStatus('away', text);
    await settle();
    expect(state().myStatus).toBe('away');
    expect(bridge.callsOf('set_status')).toEqual([{ status: 'away', text }]);
    expect(bridge.callsOf('server_update_profile')).toEqual(profileCalls);
  });

  it('ignores a failing save', async () => {
    bridge.fail('set_status', 'disk full');
    expect(() => state().setMyStatus('dnd')).not.toThrow();
    await settle();
    expect(state().myStatus).toBe('dnd');
  });
});

describe('typing', () => {
  it('removes a typing flag 4 s after it was first set, even when set again', () => {
    vi.useFakeTimers();
    state().setTyping('a', true);
    vi.advanceTimersByTime(2000);
    state().setTyping('a', true);
    vi.advanceTimersByTime(1999);
    expect(state().typingUsers).toEqual({ a: true });
    vi.advanceTimersByTime(1);
    expect(state().typingUsers).toEqual({});
  });

  it('tells the views of a change of the flag only, not of every signal', () => {
    vi.useFakeTimers();
    const heard = vi.fn();
    const stop = store.subscribe(heard);
    state().setTyping('a', true);
    const held = state().typingUsers;
    for (let key = 0; key < 5; key += 1) state().setTyping('a', true);
    expect(state().typingUsers).toBe(held);
    expect(heard).toHaveBeenCalledTimes(1);
    state().setTyping('a', false);
    state().setTyping('a', false);
    expect(state().typingUsers).toEqual({ a: false });
    expect(heard).toHaveBeenCalledTimes(2);
    stop();
  });
});

describe('search', () => {
  it.each(['x', '   ', ' y '])('clears the results for the short query %j without a command', async (query) => {
    store.setState({ searchResults: [{ msg_id: 1 } as never] });
    await state().searchMessages(query);
    expect(state().searchResults).toEqual([]);
    expect(state().searchQuery).toBe(query);
    expect(bridge.callsOf('search_messages')).toEqual([]);
  });

  it('keeps only the answer of the latest query and gives an empty result on failure', async () => {
    const first = deferred<unknown[]>();
    bridge.answer('search_messages', (args: { query: string }) => (args.query === 'пер' ? first.promise : [{ msg_id: 2 }]));
    const older = state().searchMessages('пер');
    await state().searchMessages('привет');
    first.resolve([{ msg_id: 1 }]);
    await older;
    expect(state().searchResults).toEqual([{ msg_id: 2 }]);
    bridge.fail('search_messages', 'boom');
    await state().searchMessages('привет');
    expect(state().searchResults).toEqual([]);
  });
});

describe('toasts', () => {
  it('numbers toasts from 1 in the order they were added and removes one by id', () => {
    for (const title of ['a', 'b', 'c']) state().addToast({ type: 'message', title });
    expect(state().toasts.map((t) => [t.id, t.title])).toEqual([
      [1, 'a'],
      [2, 'b'],
      [3, 'c'],
    ]);
    state().removeToast(2);
    expect(state().toasts.map((t) => t.id)).toEqual([1, 3]);
  });
});

describe('feature slices', () => {
  interface TabCloser {
    closeAllLabel: string;
    closeAllTabs(): void;
  }

  it('joins a feature slice beside the store slices, reading and driving the shared state', () => {
    const tabCloser: AppSlice<TabCloser> = (_set, get) => ({
      closeAllLabel: 'Закрыть все',
      closeAllTabs: () => {
        for (const { id } of get().openTabs) get().closeTab(id);
      },
    });
    const featureStore = createAppStore([tabCloser]);
    const featureState = () => featureStore.getState() as AppState & TabCloser;
    for (const id of [1, 2, 3]) featureState().openTab(chat(id));
    featureState().closeAllTabs();
    expect(featureState().openTabs).toEqual([]);
    expect(featureState().recentlyClosedTabs.map((tab) => tab.id)).toEqual([3, 2, 1]);
    expect(featureState().closeAllLabel).toBe('Закрыть все');
  });
});
