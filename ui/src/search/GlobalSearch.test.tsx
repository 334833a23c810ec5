import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { StoredMessage } from '../native/records';
import { createAppStore, type AppStore } from '../store/appStore';
import { StoreProvider } from '../store/StoreContext';
import { deferred, installFakeBridge, settle, type FakeBridge } from '../test/fakeBridge';
import { chat, contact, message } from '../test/fixtures';
import { GlobalSearch } from './GlobalSearch';

let bridge: FakeBridge;
let store: AppStore;

const flush = () => act(async () => settle(30));

function mount() {
  const onClose = vi.fn();
  render(
    <StoreProvider store={store}>
      <GlobalSearch onClose={onClose} />
    </StoreProvider>,
  );
  return onClose;
}

const type = async (text: string) => {
  fireEvent.change(screen.getByPlaceholderText('Поиск по всем чатам (мин. 2 символа)...'), { target: { value: text } });
  await flush();
};
const rows = () => [...document.querySelectorAll('.global-search-result')].map((row) => row.textContent);

beforeEach(() => {
  bridge = installFakeBridge()
    .answer('get_contacts', [])
    .answer('get_chats', [])
    .answer('get_reactions', [])
    .answer('mark_read', null)
    .answer('get_messages', (args: { chatId: number }) =>
      args.chatId === 1
        ? [message(11, { chat_id: 1, plaintext: 'Встреча у дуба' })]
        : [message(21, { chat_id: 2, plaintext: 'дуб упал' }), message(22, { chat_id: 2, plaintext: 'ель' })],
    );
  store = createAppStore();
  store.setState({
    chats: [chat(1, { peer_key: 'fox' }), chat(2, { chat_type: 'group', peer_key: null, group_name: 'Совет' })],
    contacts: [contact('fox', { nickname: 'Лиса' })],
  });
});

afterEach(cleanup);

describe('GlobalSearch', () => {
  it('a single character shows neither the search note, the empty note nor results', async () => {
    mount();
    await type('д');
    expect(screen.queryByText('Поиск…')).toBeNull();
    expect(screen.queryByText('Ничего не найдено')).toBeNull();
    expect(rows()).toEqual([]);
    expect(bridge.callsOf('get_messages')).toEqual([]);
  });

  it('finds a word across chats, fetching each chat once for all later queries', async () => {
    mount();
    await type('ДУБ');
    expect(bridge.callsOf('get_messages')).toEqual([
      { chatId: 1, limit: 200 },
      { chatId: 2, limit: 200 },
    ]);
    expect(rows()).toHaveLength(2);
    expect(rows()[0]).toContain('Лиса');
    expect(rows()[0]).toContain('…Встреча у дуба…');
    expect(rows()[1]).toContain('Совет');
    await type('ель');
    expect(rows()).toHaveLength(1);
    await type('кедр');
    expect(screen.getByText('Ничего не найдено')).toBeTruthy();
    expect(bridge.callsOf('get_messages')).toHaveLength(2);
  });

  it('a run overtaken by a newer query writes nothing and keeps nothing it fetched', async () => {
    const slow = deferred<StoredMessage[]>();
    bridge.answer('get_messages', (args: { chatId: number }) =>
      args.chatId === 1 ? slow.promise : [message(21, { chat_id: 2, plaintext: 'дуб' })],
    );
    mount();
    await type('дуб');
    expect(screen.getByText('Поиск…')).toBeTruthy();
    await type('д');
    slow.resolve([message(11, { chat_id: 1, plaintext: 'дуб' })]);
    await flush();
    expect(rows()).toEqual([]);
    expect(screen.queryByText('Поиск…')).toBeNull();
    // The overtaken run's answer was discarded: the next run fetches chat 1 again.
    bridge.answer('get_messages', [message(11, { chat_id: 1, plaintext: 'дуб' })]);
    await type('дуб');
    expect(bridge.callsOf('get_messages').filter((args) => args.chatId === 1)).toHaveLength(2);
  });

  it('a chat that fails to load counts as empty', async () => {
    bridge.answer('get_messages', (args: { chatId: number }) => {
      if (args.chatId === 1) throw new Error('database is locked');
      return [message(21, { chat_id: 2, plaintext: 'дуб' })];
    });
    mount();
    await type('дуб');
    expect(rows()).toHaveLength(1);
  });

  it('a new chat in the list is searched without fetching the others again', async () => {
    mount();
    await type('дуб');
    act(() => store.setState({ chats: [...store.getState().chats, chat(3, { peer_key: 'wolf' })] }));
    await flush();
    expect(bridge.callsOf('get_messages').map((args) => args.chatId)).toEqual([1, 2, 3]);
  });

  it('opens the chat of a result as a tab, loads it and closes', async () => {
    const onClose = mount();
    await type('упал');
    fireEvent.click(document.querySelector('.global-search-result') as Element);
    await flush();
    expect(store.getState().activeChat?.id).toBe(2);
    expect(store.getState().openTabs.map((tab) => tab.id)).toEqual([2]);
    expect(bridge.callsOf('get_messages').filter((args) => args.limit === 50).length).toBeGreaterThan(0);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('Esc in the input and a click outside the panel close it', () => {
    const onClose = mount();
    fireEvent.keyDown(screen.getByPlaceholderText('Поиск по всем чатам (мин. 2 символа)...'), { key: 'Escape' });
    fireEvent.click(document.querySelector('.global-search-overlay') as Element);
    fireEvent.click(document.querySelector('.global-search-panel') as Element);
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});
