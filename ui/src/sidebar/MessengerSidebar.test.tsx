import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ContactRequest } from '../native/records';
import { createAppStore, type AppStore } from '../store/appStore';
import { StoreProvider } from '../store/StoreContext';
import { installFakeBridge, settle, type FakeBridge } from '../test/fakeBridge';
import { chat, contact, settings } from '../test/fixtures';
import type { ShellViews } from '../viewSlots/shellViews';
import { ViewsProvider } from '../viewSlots/ViewsContext';
import { MessengerSidebar } from './MessengerSidebar';

let store: AppStore;
let bridge: FakeBridge;

const fox = contact('KeyFox', { nickname: 'Лиса', local_alias: 'Рыжая', notes: 'из леса', is_favorite: false });
const request = (id: number, nickname: string): ContactRequest => ({
  id,
  public_key: `Key${id}`,
  nickname,
  direction: 'incoming',
  status: 'pending',
  created_at: id,
});

// A contact menu that offers its callbacks as buttons.
const views: ShellViews = {
  pages: {},
  contactMenu: ({ contact: shown, onToggleFavorite, onDelete, onOpenChat, onViewProfile }) => (
    <div data-testid="contact-menu">
      {shown.nickname}
      <button onClick={onToggleFavorite}>FAVOURITE</button>
      <button onClick={onDelete}>DELETE</button>
      <button onClick={onOpenChat}>OPEN</button>
      <button onClick={onViewProfile}>PROFILE</button>
    </div>
  ),
  contactProfile: ({ contact: shown }) => <div>PROFILE OF {shown.nickname}</div>,
};

async function flush() {
  await act(async () => settle(20));
}

async function mount(props: Partial<Parameters<typeof MessengerSidebar>[0]> = {}) {
  const onAddContact = vi.fn();
  const onNavigate = vi.fn();
  render(
    <StoreProvider store={store}>
      <ViewsProvider views={views}>
        <MessengerSidebar onAddContact={onAddContact} onNavigate={onNavigate} {...props} />
      </ViewsProvider>
    </StoreProvider>,
  );
  await flush();
  return { onAddContact, onNavigate };
}

beforeEach(() => {
  localStorage.clear();
  bridge = installFakeBridge()
    .answer('get_settings', settings({ custom_id: 'bear' }))
    .answer('get_contacts', [fox])
    .answer('get_chats', [])
    .answer('get_messages', [])
    .answer('get_reactions', [])
    .answer('get_contact_requests', [])
    .answer('search_messages', []);
  store = createAppStore();
  store.setState({ contacts: [fox] });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const rightClickFox = () => fireEvent.contextMenu(screen.getByText('Лиса'), { clientX: 40, clientY: 50 });

describe('MessengerSidebar', () => {
  it('shows the own short id from the settings, or "нет ID"', async () => {
    await mount();
    expect(screen.getByText('@bear')).toBeTruthy();
    cleanup();
    bridge.fail('get_settings', 'database is locked');
    await mount();
    expect(screen.getByText('нет ID')).toBeTruthy();
  });

  it('toggles a favourite with the contact kept as it is and reloads only on success', async () => {
    bridge.answer('update_contact', null);
    await mount();
    rightClickFox();
    const loads = bridge.callsOf('get_contacts').length;
    fireEvent.click(screen.getByText('FAVOURITE'));
    await flush();
    expect(bridge.callsOf('update_contact')).toEqual([
      { publicKey: 'KeyFox', alias: 'Рыжая', notes: 'из леса', isFavorite: true, isBlocked: false },
    ]);
    expect(bridge.callsOf('get_contacts').length).toBe(loads + 1);

    bridge.fail('update_contact', 'database is locked');
    fireEvent.click(screen.getByText('FAVOURITE'));
    await flush();
    expect(bridge.callsOf('get_contacts').length).toBe(loads + 1);
  });

  it('deletes a contact and reloads contacts and chats', async () => {
    bridge.answer('delete_contact', null);
    await mount();
    rightClickFox();
    fireEvent.click(screen.getByText('DELETE'));
    await flush();
    expect(bridge.callsOf('delete_contact')).toEqual([{ publicKey: 'KeyFox' }]);
    expect(bridge.callsOf('get_chats').length).toBe(1);
  });

  it('opens a contact without a stored chat through a placeholder and reports the navigation', async () => {
    const { onNavigate } = await mount();
    rightClickFox();
    fireEvent.click(screen.getByText('OPEN'));
    expect(store.getState().activeChat).toMatchObject({ chat_type: 'direct', peer_key: 'KeyFox', unread_count: 0 });
    expect(store.getState().activeChat?.id).toBeLessThan(0);
    expect(onNavigate).toHaveBeenCalledTimes(1);
    expect(screen.queryByTestId('contact-menu')).toBeNull();

    await act(async () => store.setState({ chats: [chat(5, { peer_key: 'KeyFox' })] }));
    fireEvent.click(screen.getByText('Лиса'));
    expect(store.getState().activeChat?.id).toBe(5);
  });

  it('opens the profile from the menu and closes the menu', async () => {
    await mount();
    rightClickFox();
    fireEvent.click(screen.getByText('PROFILE'));
    expect(screen.getByText('PROFILE OF Лиса')).toBeTruthy();
    expect(screen.queryByTestId('contact-menu')).toBeNull();
  });

  it('searches messages only after a 300 ms pause and never for one character', async () => {
    vi.useFakeTimers();
    await mount();
    const input = screen.getByPlaceholderText('Поиск');
    fireEvent.change(input, { target: { value: 'л' } });
    await act(async () => vi.advanceTimersByTime(1000));
    expect(bridge.callsOf('search_messages')).toEqual([]);
    expect(screen.queryByText('Ничего не найдено')).toBeNull();
    fireEvent.change(input, { target: { value: 'ли' } });
    await act(async () => vi.advanceTimersByTime(200));
    fireEvent.change(input, { target: { value: ' лис ' } });
    await act(async () => vi.advanceTimersByTime(299));
    expect(bridge.callsOf('search_messages')).toEqual([]);
    await act(async () => {
      vi.advanceTimersByTime(1);
      await settle();
    });
    expect(bridge.callsOf('search_messages')).toEqual([{ query: 'лис' }]);
    expect(screen.getByText('Сообщения')).toBeTruthy();
    expect(screen.getByText('Ничего не найдено')).toBeTruthy();
  });

  it('shows the newest request in the dialog, also one that arrives while it is open', async () => {
    store.setState({ contactRequests: [request(2, 'Рысь'), request(1, 'Кабан')] });
    await mount();
    fireEvent.click(screen.getByText('Рысь'));
    expect(screen.getByRole('dialog').textContent).toContain('Key2');
    await act(async () => store.setState({ contactRequests: [request(3, 'Лось'), request(2, 'Рысь')] }));
    expect(screen.getByRole('dialog').textContent).toContain('Key3');
    await act(async () => store.setState({ contactRequests: [] }));
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('keeps the request dialog open when the answer fails', async () => {
    bridge.fail('reject_contact_request', 'database is locked');
    store.setState({ contactRequests: [request(2, 'Рысь')] });
    await mount();
    fireEvent.click(screen.getByText('Рысь'));
    fireEvent.click(screen.getByText('Отклонить'));
    await flush();
    expect(bridge.callsOf('reject_contact_request')).toEqual([{ publicKey: 'Key2' }]);
    expect(screen.getByRole('dialog')).toBeTruthy();
  });

  it('opens a group from its menu, and any click elsewhere closes the menu', async () => {
    const group = chat(9, { chat_type: 'group', peer_key: null, group_id: 'g1', group_name: null, unread_count: 150 });
    store.setState({ chats: [group] });
    const { onNavigate } = await mount();
    expect(screen.getByText('Группа')).toBeTruthy();
    expect(screen.getByText('99+')).toBeTruthy();
    fireEvent.contextMenu(screen.getByText('Группа'), { clientX: 5000, clientY: 5000 });
    const menu = screen.getByRole('menu');
    expect(menu.style.left).toBe(`${window.innerWidth - 200}px`);
    expect(menu.style.top).toBe(`${window.innerHeight - 100}px`);
    fireEvent.click(document.body);
    expect(screen.queryByRole('menu')).toBeNull();
    fireEvent.contextMenu(screen.getByText('Группа'), { clientX: 10, clientY: 10 });
    fireEvent.click(screen.getByText('💬 Открыть'));
    expect(store.getState().activeChat?.id).toBe(9);
    expect(onNavigate).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('answers the shell hotkeys: focus search, new chat, escape', async () => {
    await mount();
    const input = screen.getByPlaceholderText('Поиск') as HTMLInputElement;
    act(() => void window.dispatchEvent(new Event('lumora:focus-search')));
    expect(document.activeElement).toBe(input);
    act(() => void window.dispatchEvent(new Event('lumora:new-chat')));
    expect(screen.getByRole('dialog', { name: 'Поиск пользователей' })).toBeTruthy();
    act(() => void window.dispatchEvent(new Event('lumora:escape')));
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('shows the empty list text only without any contact', async () => {
    await mount();
    fireEvent.change(screen.getByPlaceholderText('Поиск'), { target: { value: 'волк' } });
    expect(screen.queryByText('Нет контактов.')).toBeNull();
    await act(async () => store.setState({ contacts: [] }));
    expect(screen.getByText('Нет контактов.')).toBeTruthy();
  });
});
