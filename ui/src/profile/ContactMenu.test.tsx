import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Contact } from '../native/records';
import { createAppStore, type AppStore } from '../store/appStore';
import { StoreProvider } from '../store/StoreContext';
import { installFakeBridge, settle, type FakeBridge } from '../test/fakeBridge';
import { contact } from '../test/fixtures';
import { ContactMenu } from './ContactMenu';

let bridge: FakeBridge;
let store: AppStore;

const flush = () => act(async () => settle(30));

function mount(shown: Contact, x = 10, y = 10) {
  const callbacks = {
    onClose: vi.fn(),
    onOpenChat: vi.fn(),
    onViewProfile: vi.fn(),
    onToggleFavorite: vi.fn(),
    onDelete: vi.fn(),
  };
  render(
    <StoreProvider store={store}>
      <ContactMenu contact={shown} x={x} y={y} {...callbacks} />
    </StoreProvider>,
  );
  return callbacks;
}

const openFolders = () => fireEvent.click(screen.getByText('Переместить в папку...'));

beforeEach(() => {
  bridge = installFakeBridge().answer('get_contacts', []).answer('set_contact_folder', null);
  store = createAppStore();
  store.setState({
    contacts: [contact('a', { local_folder: 'Семья' }), contact('b', { local_folder: 'Работа', is_favorite: true })],
  });
});

afterEach(cleanup);

describe('ContactMenu', () => {
  it.each([
    ['Написать', 'onOpenChat'],
    ['Профиль', 'onViewProfile'],
    ['В избранное', 'onToggleFavorite'],
    ['Удалить контакт', 'onDelete'],
  ] as const)('"%s" calls %s, then closes', (label, callback) => {
    const callbacks = mount(contact('c'));
    fireEvent.click(screen.getByText(label));
    expect(callbacks[callback]).toHaveBeenCalledTimes(1);
    expect(callbacks.onClose).toHaveBeenCalledTimes(1);
  });

  it('offers to unmark a favourite', () => {
    mount(contact('b', { is_favorite: true }));
    expect(screen.getByText('Убрать из избранного')).toBeTruthy();
  });

  it('moves a contact to a folder in use, reloads the contacts and closes', async () => {
    const callbacks = mount(contact('c'));
    openFolders();
    expect(screen.queryByText('Без папки')).toBeNull();
    expect([...document.querySelectorAll('.contact-folder-chip')].map((chip) => chip.textContent)).toEqual([
      '📁 Работа',
      '📁 Семья',
    ]);
    const loads = bridge.callsOf('get_contacts').length;
    fireEvent.click(screen.getByText('📁 Работа'));
    await flush();
    expect(bridge.callsOf('set_contact_folder')).toEqual([{ publicKey: 'c', folder: 'Работа' }]);
    expect(bridge.callsOf('get_contacts').length).toBe(loads + 1);
    expect(callbacks.onClose).toHaveBeenCalledTimes(1);
  });

  it('takes a contact out of its folder, and names a new folder trimmed', async () => {
    mount(contact('a', { local_folder: 'Семья' }));
    openFolders();
    expect(document.querySelector('.contact-folder-chip.current')?.textContent).toBe('📁 Семья');
    fireEvent.click(screen.getByText('Без папки'));
    const input = screen.getByPlaceholderText('Новая папка...');
    fireEvent.change(input, { target: { value: '   ' } });
    fireEvent.keyDown(input, { key: 'Enter' });
    fireEvent.change(input, { target: { value: '  Друзья ' } });
    fireEvent.click(screen.getByText('OK'));
    await flush();
    expect(bridge.callsOf('set_contact_folder')).toEqual([
      { publicKey: 'a', folder: null },
      { publicKey: 'a', folder: 'Друзья' },
    ]);
  });

  it('a failed move leaves the menu open', async () => {
    bridge.fail('set_contact_folder', 'database is locked');
    const callbacks = mount(contact('c'));
    openFolders();
    fireEvent.click(screen.getByText('📁 Семья'));
    await flush();
    expect(callbacks.onClose).not.toHaveBeenCalled();
  });

  it('stays inside the window near its lower right corner and closes on a press outside', () => {
    const callbacks = mount(contact('c'), window.innerWidth - 5, window.innerHeight - 5);
    const menu = screen.getByRole('menu') as HTMLElement;
    expect(menu.style.left).toBe(`${window.innerWidth - 220}px`);
    expect(menu.style.top).toBe(`${window.innerHeight - 280}px`);
    fireEvent.mouseDown(menu);
    expect(callbacks.onClose).not.toHaveBeenCalled();
    fireEvent.mouseDown(document.body);
    expect(callbacks.onClose).toHaveBeenCalledTimes(1);
  });
});
