import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createAppStore, type AppStore } from '../store/appStore';
import { StoreProvider } from '../store/StoreContext';
import { deferred, installFakeBridge, settle, type FakeBridge } from '../test/fakeBridge';
import { chat, contact } from '../test/fixtures';
import { CLOSE_AFTER_CREATED_MS, CreateGroupDialog, toggledMember } from './CreateGroupDialog';

let bridge: FakeBridge;
let store: AppStore;

const fox = contact('fox', { nickname: 'Лиса', local_alias: 'Рыжая', status: 'online' });
const wolf = contact('wolf', { nickname: 'Волк', status: 'dnd' });
const owl = contact('owl', { nickname: 'Сова', status: 'mystery' });
const flush = () => act(async () => settle(30));

function mount() {
  const onClose = vi.fn();
  render(
    <StoreProvider store={store}>
      <CreateGroupDialog onClose={onClose} />
    </StoreProvider>,
  );
  return onClose;
}

const nameField = () => screen.getByPlaceholderText('Например: Рабочая группа');
const pick = (key: string) => fireEvent.click(document.querySelector(`[data-member="${key}"]`) as Element);
const create = async () => {
  fireEvent.click(screen.getByText('Создать'));
  await flush();
};
const errorLine = () => screen.queryByRole('alert')?.textContent ?? null;

beforeEach(() => {
  bridge = installFakeBridge().answer('get_chats', [chat(9, { chat_type: 'group', group_name: 'Совет' })]);
  store = createAppStore();
  store.setState({ contacts: [fox, wolf, owl] });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('CreateGroupDialog', () => {
  it('creates a group of three in the order they were chosen and reloads the chats before it says so', async () => {
    vi.useFakeTimers();
    bridge.answer('create_group', 'grp-1');
    const onClose = mount();
    fireEvent.change(nameField(), { target: { value: '  Совет  ' } });
    pick('owl');
    pick('fox');
    pick('wolf');
    expect(screen.getByText('Участники (3 выбрано)')).toBeTruthy();
    await create();
    expect(bridge.callsOf('create_group')).toEqual([{ name: 'Совет', memberPks: ['owl', 'fox', 'wolf'] }]);
    expect(screen.getByText('✅ Группа создана!')).toBeTruthy();
    expect(store.getState().chats.map((c) => c.group_name)).toEqual(['Совет']);
    act(() => vi.advanceTimersByTime(CLOSE_AFTER_CREATED_MS - 1));
    expect(onClose).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('checks the name before the members', async () => {
    mount();
    fireEvent.change(nameField(), { target: { value: '   ' } });
    pick('fox');
    await create();
    expect(errorLine()).toBe('Введите название группы');
    fireEvent.change(nameField(), { target: { value: 'Совет' } });
    pick('fox');
    await create();
    expect(errorLine()).toBe('Выберите хотя бы одного участника');
    expect(bridge.callsOf('create_group')).toEqual([]);
  });

  it('shows a refusal and keeps the name and the choice for another try', async () => {
    const answer = deferred<string>();
    bridge.answer('create_group', () => answer.promise);
    mount();
    fireEvent.change(nameField(), { target: { value: 'Совет' } });
    pick('wolf');
    fireEvent.click(screen.getByText('Создать'));
    await flush();
    expect((screen.getByText('Создание...') as HTMLButtonElement).disabled).toBe(true);
    answer.reject('Database error');
    await flush();
    expect(errorLine()).toBe('Ошибка: Database error');
    expect((nameField() as HTMLInputElement).value).toBe('Совет');
    expect(screen.getByText('Участники (1 выбрано)')).toBeTruthy();
    expect(screen.getByText('Создать')).toBeTruthy();
  });

  it('lists the contacts with their names and status labels, and none when there are none', () => {
    mount();
    const rows = [...document.querySelectorAll('[data-member]')].map((row) => row.textContent);
    expect(rows).toEqual(['РРыжаяВ сети', 'ВВолкНе беспокоить', 'ССова']);
    cleanup();
    store.setState({ contacts: [] });
    mount();
    expect(screen.getByText('Нет контактов для добавления')).toBeTruthy();
  });

  it('keeps a chosen key when its contact leaves the list', async () => {
    bridge.answer('create_group', 'grp-2');
    mount();
    fireEvent.change(nameField(), { target: { value: 'Совет' } });
    pick('fox');
    act(() => store.setState({ contacts: [wolf] }));
    await create();
    expect(bridge.callsOf('create_group')).toEqual([{ name: 'Совет', memberPks: ['fox'] }]);
  });

  it.each([
    ['adds at the end', ['a'], 'b', ['a', 'b']],
    ['takes a chosen key out', ['a', 'b'], 'a', ['b']],
  ])('the choice %s', (_, selected, key, expected) => {
    expect(toggledMember(selected, key)).toEqual(expected);
  });
});
