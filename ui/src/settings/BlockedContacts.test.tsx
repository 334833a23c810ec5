import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { Contact } from '../native/records';
import { ContactProfile } from '../profile/ContactProfile';
import { createAppStore, type AppStore } from '../store/appStore';
import { StoreProvider } from '../store/StoreContext';
import { installFakeBridge, settle, type FakeBridge } from '../test/fakeBridge';
import { contact } from '../test/fixtures';
import { ViewsProvider } from '../viewSlots/ViewsContext';
import { BlockedContacts } from './BlockedContacts';

let bridge: FakeBridge;
let store: AppStore;
let stored: Contact[];

const flush = () => act(async () => settle(40));

beforeEach(() => {
  stored = [
    contact('wolf-key', { nickname: 'Волк', is_blocked: true }),
    contact('owl-key', { nickname: 'Сова', local_alias: '\u202Eвос', is_blocked: true }),
    contact('fox-key', { nickname: 'Лиса' }),
  ];
  bridge = installFakeBridge()
    .answer('get_contacts', () => stored.filter((entry) => !entry.is_blocked))
    .answer('get_blocked_contacts', () => stored.filter((entry) => entry.is_blocked))
    .answer('update_contact', ({ publicKey, isBlocked }: Record<string, unknown>) => {
      stored = stored.map((entry) => (entry.public_key === publicKey ? { ...entry, is_blocked: isBlocked === true } : entry));
      return null;
    })
    .answer('get_safety_number', '1')
    .answer('get_stealth_list', []);
  store = createAppStore();
});

afterEach(cleanup);

async function mount() {
  render(
    <StoreProvider store={store}>
      <ViewsProvider views={{ pages: {}, contactProfile: ContactProfile }}>
        <BlockedContacts />
      </ViewsProvider>
    </StoreProvider>,
  );
  await flush();
}

const blockedList = () => screen.getByRole('list', { name: 'Заблокированные' });

describe('BlockedContacts', () => {
  it('lists each blocked contact as a named button, its name isolated', async () => {
    await mount();
    const entries = within(blockedList()).getAllByRole('button');
    expect(entries.map((entry) => entry.getAttribute('aria-label'))).toEqual([
      '\u2068Волк\u2069: открыть профиль, чтобы разблокировать',
      '\u2068\u202Eвос\u2069: открыть профиль, чтобы разблокировать',
    ]);
    expect(entries[1].querySelector('bdi')?.textContent).toBe('\u202Eвос');
    expect(screen.queryByText('Лиса')).toBeNull();
  });

  it('opens the profile, whose switch unblocks the contact back into the contact list', async () => {
    await mount();
    fireEvent.click(within(blockedList()).getByRole('button', { name: /^\u2068Волк\u2069:/ }));
    await flush();
    const blockRow = [...document.querySelectorAll('.profile-switch-row')].find((row) =>
      row.textContent?.includes('Заблокировать'),
    ) as HTMLElement;
    fireEvent.click(blockRow);
    fireEvent.click(screen.getByText('Сохранить'));
    await flush();
    expect(bridge.callsOf('update_contact')).toMatchObject([{ publicKey: 'wolf-key', isBlocked: false }]);
    expect(
      store
        .getState()
        .contacts.map((entry) => entry.nickname)
        .sort(),
    ).toEqual(['Волк', 'Лиса']);
    expect(
      within(blockedList())
        .getAllByRole('button')
        .map((entry) => entry.textContent),
    ).toEqual([expect.stringContaining('\u202Eвос')]);
  });

  it('says when nobody is blocked', async () => {
    stored = [contact('fox-key', { nickname: 'Лиса' })];
    await mount();
    expect(screen.getByText('Нет заблокированных контактов')).toBeTruthy();
    expect(screen.queryByRole('list')).toBeNull();
  });
});
