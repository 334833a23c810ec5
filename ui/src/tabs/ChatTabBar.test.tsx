import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createAppStore, type AppStore } from '../store/appStore';
import { StoreProvider } from '../store/StoreContext';
import { installFakeBridge, settle } from '../test/fakeBridge';
import { chat, contact } from '../test/fixtures';
import { ChatTabBar } from './ChatTabBar';

let store: AppStore;
const state = () => store.getState();
const tabIds = () => [...document.querySelectorAll('[data-tab]')].map((tab) => Number(tab.getAttribute('data-tab')));
const tab = (id: number) => document.querySelector(`[data-tab="${id}"]`) as HTMLElement;

function mount(...ids: number[]) {
  for (const id of ids) state().openTab(chat(id, { last_message: `последнее ${id}` }));
  render(
    <StoreProvider store={store}>
      <ChatTabBar />
    </StoreProvider>,
  );
}

beforeEach(() => {
  installFakeBridge()
    .answer('get_contacts', [])
    .answer('get_chats', [])
    .answer('get_messages', [])
    .answer('get_reactions', [])
    .answer('mark_read', null);
  store = createAppStore();
  store.setState({ contacts: [contact('peer-1', { nickname: 'Лиса' })] });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('ChatTabBar', () => {
  it('shows no bar for one open chat, and both tabs once a second opens', async () => {
    mount(1);
    expect(document.querySelector('.chat-tab-bar')).toBeNull();
    act(() => state().openTab(chat(2)));
    expect(tabIds()).toEqual([1, 2]);
    expect(tab(2).getAttribute('aria-selected')).toBe('true');
    await act(async () => settle(20));
  });

  it('switches on a click and closes by "×" and by the middle button without selecting first', () => {
    mount(1, 2, 3);
    fireEvent.click(tab(1));
    expect(state().activeTabId).toBe(1);
    fireEvent.click(tab(2).querySelector('button[title="Закрыть"]') as Element);
    expect(tabIds()).toEqual([1, 3]);
    expect(state().activeTabId).toBe(1);
    fireEvent.mouseDown(tab(3), { button: 1 });
    expect(state().openTabs.map((open) => open.id)).toEqual([1]);
  });

  it('closing the selected tab selects the last tab of the row', () => {
    mount(1, 2, 3, 4);
    fireEvent.click(tab(2));
    fireEvent.click(tab(2).querySelector('button[title="Закрыть"]') as Element);
    expect(state().activeTabId).toBe(4);
  });

  it('"✕ Закрыть все" leaves the pinned tabs and is gone with one unpinned tab', () => {
    mount(1, 2, 3, 4, 5);
    act(() => {
      state().togglePinTab(2);
      state().togglePinTab(4);
    });
    expect(tab(2).title).toBe('peer-2… (закреплён)');
    expect(tab(2).querySelector('[title="Закреплён"]')).not.toBeNull();
    fireEvent.click(screen.getByText('✕ Закрыть все'));
    expect(tabIds()).toEqual([2, 4]);
    act(() => state().openTab(chat(6)));
    expect(screen.queryByText('✕ Закрыть все')).toBeNull();
  });

  it('dragging the first tab onto the third puts it third', () => {
    mount(1, 2, 3);
    fireEvent.dragStart(tab(1));
    fireEvent.dragOver(tab(3));
    expect(tab(3).className).toContain('drag-over');
    fireEvent.drop(tab(3));
    expect(tabIds()).toEqual([2, 3, 1]);
    expect(document.querySelector('.drag-over')).toBeNull();
  });

  it('the menu pins, closes the others (pinned too) and closes its tab', () => {
    mount(1, 2, 3);
    act(() => state().togglePinTab(1));
    fireEvent.contextMenu(tab(2), { clientX: 10, clientY: 10 });
    fireEvent.click(screen.getByText('Закрепить'));
    expect([...state().pinnedTabIds].sort()).toEqual([1, 2]);
    fireEvent.contextMenu(tab(2), { clientX: 10, clientY: 10 });
    expect(screen.getByText('Открепить')).toBeTruthy();
    fireEvent.click(screen.getByText('Закрыть остальные'));
    expect(state().openTabs.map((open) => open.id)).toEqual([2]);
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('a press outside the menu closes it', () => {
    mount(1, 2);
    fireEvent.contextMenu(tab(1), { clientX: 10, clientY: 10 });
    expect(screen.getByRole('menu')).toBeTruthy();
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('shows a badge of 99+ and previews the last message after half a second', () => {
    vi.useFakeTimers();
    store.setState({ chats: [chat(1, { unread_count: 150, last_message: 'x'.repeat(70) })] });
    mount(1, 2);
    expect(tab(1).querySelector('.unread-badge')?.textContent).toBe('99+');
    fireEvent.mouseEnter(tab(1));
    act(() => vi.advanceTimersByTime(499));
    expect(document.querySelector('.chat-tab-preview')).toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(document.querySelector('.chat-tab-preview')?.textContent).toBe(`Лиса${'x'.repeat(60)}…`);
    fireEvent.mouseLeave(tab(1));
    expect(document.querySelector('.chat-tab-preview')).toBeNull();
  });
});
