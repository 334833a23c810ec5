import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Contact } from '../native/records';
import { createAppStore, type AppStore } from '../store/appStore';
import { StoreProvider } from '../store/StoreContext';
import { installFakeBridge, settle, type FakeBridge } from '../test/fakeBridge';
import { chat, contact, message } from '../test/fixtures';
import { ContactProfile } from './ContactProfile';

let bridge: FakeBridge;
let store: AppStore;

const fox = contact('fox', { nickname: 'Лиса', local_alias: 'Рыжая', notes: 'из леса', is_favorite: true, verified: true });
const flush = () => act(async () => settle(30));

async function mount(shown: Contact = fox) {
  const onClose = vi.fn();
  render(
    <StoreProvider store={store}>
      <ContactProfile contact={shown} onClose={onClose} />
    </StoreProvider>,
  );
  await flush();
  return onClose;
}

const row = (label: string) =>
  [...document.querySelectorAll('.profile-switch-row')].find((candidate) => candidate.textContent === label) as Element;
const switchOf = (label: string) => row(label).querySelector('[role=switch]')?.getAttribute('aria-checked');

beforeEach(() => {
  bridge = installFakeBridge()
    .answer('get_safety_number', '12345 67890 11121')
    .answer('get_stealth_list', ['fox'])
    .answer('get_contacts', [])
    .answer('get_chats', [])
    .answer('get_messages', [])
    .answer('get_reactions', [])
    .answer('mark_read', null)
    .answer('update_contact', null)
    .answer('add_stealth', null)
    .answer('remove_stealth', null)
    .answer('delete_contact', null);
  store = createAppStore();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('ContactProfile', () => {
  it('shows the alias as the name with the nickname under it, the badges and the safety number', async () => {
    await mount();
    expect(document.querySelector('.profile-name')?.textContent).toBe('Рыжая');
    expect(document.querySelector('.profile-nickname')?.textContent).toBe('Лиса');
    expect(screen.getByText('✓ Верифицирован')).toBeTruthy();
    expect(document.querySelector('.profile-badge.favourite')?.textContent).toBe('★ Избранное');
    expect(screen.getByText('Код безопасности')).toBeTruthy();
    expect(screen.getByTestId('safety-number').textContent).toBe('12345 67890 11121');
    expect(bridge.callsOf('get_safety_number')).toEqual([{ peerPk: 'fox' }]);
    expect(switchOf('👁 Режим невидимки')).toBe('true');
  });

  it('without an alias shows the nickname once; a failed safety number hides its section', async () => {
    bridge.fail('get_safety_number', 'No identity');
    await mount(contact('wolf', { nickname: 'Волк' }));
    expect(document.querySelector('.profile-name')?.textContent).toBe('Волк');
    expect(document.querySelector('.profile-nickname')).toBeNull();
    expect(screen.queryByText('Код безопасности')).toBeNull();
    expect(switchOf('👁 Режим невидимки')).toBe('false');
  });

  it('saves trimmed texts, blanks as null, and the switches only with "Сохранить"', async () => {
    vi.useFakeTimers();
    await mount();
    fireEvent.change(screen.getByPlaceholderText('Лиса'), { target: { value: '   ' } });
    fireEvent.change(screen.getByPlaceholderText('Личные заметки о контакте...'), { target: { value: ' нора у реки ' } });
    fireEvent.click(row('★ Избранное'));
    fireEvent.click(row('🚫 Заблокировать'));
    expect(bridge.callsOf('update_contact')).toEqual([]);
    fireEvent.click(screen.getByText('Сохранить'));
    await flush();
    expect(bridge.callsOf('update_contact')).toEqual([
      { publicKey: 'fox', alias: null, notes: 'нора у реки', isFavorite: false, isBlocked: true },
    ]);
    expect(bridge.callsOf('get_contacts').length).toBeGreaterThan(0);
    expect(screen.getByText('✓ Сохранено')).toBeTruthy();
    // The badge follows the record, not the switch.
    expect(document.querySelector('.profile-badge.favourite')?.textContent).toBe('★ Избранное');
    act(() => vi.advanceTimersByTime(2000));
    expect(screen.getByText('Сохранить')).toBeTruthy();
  });

  it('a refused save shows nothing and keeps the inputs', async () => {
    bridge.fail('update_contact', 'database is locked');
    await mount();
    fireEvent.change(screen.getByPlaceholderText('Лиса'), { target: { value: 'Патрикеевна' } });
    fireEvent.click(screen.getByText('Сохранить'));
    await flush();
    expect(screen.queryByText('✓ Сохранено')).toBeNull();
    expect((screen.getByPlaceholderText('Лиса') as HTMLInputElement).value).toBe('Патрикеевна');
  });

  it('flips the stealth mark at once, and not when the command fails', async () => {
    await mount();
    fireEvent.click(row('👁 Режим невидимки'));
    await flush();
    expect(bridge.callsOf('remove_stealth')).toEqual([{ pk: 'fox' }]);
    expect(switchOf('👁 Режим невидимки')).toBe('false');
    bridge.fail('add_stealth', 'database is locked');
    fireEvent.click(row('👁 Режим невидимки'));
    await flush();
    expect(bridge.callsOf('add_stealth')).toEqual([{ pk: 'fox' }]);
    expect(switchOf('👁 Режим невидимки')).toBe('false');
  });

  it('counts the activity of the stored direct chat, starting once the chat is stored', async () => {
    const now = Date.now();
    bridge.answer('get_messages', [message(1, { timestamp: now / 1000 }), message(2, { timestamp: now / 1000 })]);
    await mount();
    expect(bridge.callsOf('get_messages')).toEqual([]);
    act(() => store.setState({ chats: [chat(4, { peer_key: 'fox' })] }));
    await flush();
    expect(bridge.callsOf('get_messages')).toEqual([{ chatId: 4, limit: 500 }]);
    const titles = [...document.querySelectorAll('.activity-bar')].map((bar) => bar.getAttribute('title'));
    expect(titles).toEqual(['0 сообщ.', '0 сообщ.', '0 сообщ.', '0 сообщ.', '0 сообщ.', '0 сообщ.', '2 сообщ.']);
  });

  it('deletes only after the confirmation, and a failed deletion keeps the card', async () => {
    bridge.fail('delete_contact', 'database is locked');
    const onClose = await mount();
    fireEvent.click(screen.getByText('Удалить контакт'));
    expect(screen.getByText('Удалить Рыжая?')).toBeTruthy();
    fireEvent.click(screen.getByText('Удалить'));
    await flush();
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.getByText('Удалить Рыжая?')).toBeTruthy();
    bridge.answer('delete_contact', null);
    fireEvent.click(screen.getByText('Удалить'));
    await flush();
    expect(bridge.callsOf('delete_contact')).toHaveLength(2);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('"💬 Написать" opens the stored chat, or the placeholder, on the main page', async () => {
    store.setState({ chats: [chat(4, { peer_key: 'fox' })], page: 'settings' });
    const onClose = await mount();
    fireEvent.click(screen.getByText('💬 Написать'));
    expect(store.getState().activeChat?.id).toBe(4);
    expect(store.getState().page).toBe('main');
    expect(onClose).toHaveBeenCalledTimes(1);
    cleanup();
    await mount(contact('stranger'));
    fireEvent.click(screen.getByText('💬 Написать'));
    expect(store.getState().activeChat?.peer_key).toBe('stranger');
    expect(store.getState().activeChat?.id).toBeLessThan(0);
    await flush();
  });
});
