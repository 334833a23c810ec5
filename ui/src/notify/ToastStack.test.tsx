import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createAppStore, type AppStore } from '../store/appStore';
import { StoreProvider } from '../store/StoreContext';
import { ToastStack } from './ToastStack';

let store: AppStore;
let openChat: ReturnType<typeof vi.fn>;

beforeEach(() => {
  vi.useFakeTimers();
  store = createAppStore();
  openChat = vi.fn();
  render(
    <StoreProvider store={store}>
      <ToastStack onOpenChat={openChat} />
    </StoreProvider>,
  );
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const add = (title: string, fields = {}) => act(() => store.getState().addToast({ type: 'message', title, ...fields }));
const titles = () => store.getState().toasts.map((toast) => toast.title);

describe('toast stack', () => {
  it('stacks toasts in order and removes each 5 s after it appeared', () => {
    add('первый');
    act(() => vi.advanceTimersByTime(400));
    add('второй');
    act(() => vi.advanceTimersByTime(400));
    add('третий');
    expect(screen.getAllByRole('status').map((node) => node.textContent?.slice(2, 8))).toEqual(['первый', 'второй', 'третий']);
    act(() => vi.advanceTimersByTime(4200));
    expect(titles()).toEqual(['второй', 'третий']);
    act(() => vi.advanceTimersByTime(400));
    expect(titles()).toEqual(['третий']);
    act(() => vi.advanceTimersByTime(400));
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('shows the icon of the type and the body only when there is one', () => {
    add('Ошибка обновления', { type: 'error', body: 'нет сети' });
    add('Готово', { type: 'success' });
    const [error, success] = screen.getAllByRole('status');
    expect(error.textContent).toBe('⚠️Ошибка обновлениянет сети×');
    expect(success.textContent).toBe('✓Готово×');
  });

  it('starts the bar full and lets it shrink over 5 s from the second frame', () => {
    add('a');
    const bar = screen.getByTestId('toast-progress');
    expect(bar.style.width).toBe('100%');
    expect(bar.style.transition).toBe('none');
    act(() => vi.advanceTimersToNextFrame());
    expect(bar.style.width).toBe('100%');
    act(() => vi.advanceTimersToNextFrame());
    expect(bar.style.width).toBe('0%');
    expect(bar.style.transition).toBe('width 5000ms linear');
  });

  it('the close button removes only its toast and opens nothing', () => {
    add('a', { chatId: 3 });
    add('b');
    fireEvent.click(screen.getAllByRole('button', { name: 'Закрыть' })[0]);
    expect(titles()).toEqual(['b']);
    expect(openChat).not.toHaveBeenCalled();
  });

  it.each([
    { hold: 'hovered', start: 'mouseEnter', end: 'mouseLeave' },
    { hold: 'focused', start: 'focus', end: 'blur' },
  ] as const)('stays while $hold and lives its full time from the end of that', ({ start, end }) => {
    add('a', { chatId: 3 });
    const opener = screen.getByRole('button', { name: 'Открыть чат: a' });
    act(() => vi.advanceTimersByTime(4000));
    act(() => void fireEvent[start](start === 'focus' ? opener : screen.getByRole('status')));
    act(() => vi.advanceTimersByTime(20_000));
    expect(titles()).toEqual(['a']);
    expect(screen.getByTestId('toast-progress').style.width).toBe('100%');
    act(() => void fireEvent[end](start === 'focus' ? opener : screen.getByRole('status')));
    act(() => vi.advanceTimersByTime(4900));
    expect(titles()).toEqual(['a']);
    act(() => vi.advanceTimersByTime(200));
    expect(titles()).toEqual([]);
  });

  it('keeps the focus hold while the focus moves inside the toast', () => {
    add('a', { chatId: 3 });
    const opener = screen.getByRole('button', { name: 'Открыть чат: a' });
    const close = screen.getByRole('button', { name: 'Закрыть' });
    fireEvent.focus(opener);
    fireEvent.blur(opener, { relatedTarget: close });
    act(() => vi.advanceTimersByTime(6000));
    expect(titles()).toEqual(['a']);
  });

  it.each([
    { chatId: 3, opens: [[3]] },
    { chatId: undefined, opens: [] },
  ])('offers "open the chat" as a button only for a toast of a chat: $chatId', ({ chatId, opens }) => {
    add('a', { chatId });
    const opener = screen.queryByRole('button', { name: 'Открыть чат: a' });
    expect(opener !== null).toBe(chatId !== undefined);
    if (opener) fireEvent.click(opener);
    expect(openChat.mock.calls).toEqual(opens);
    expect(titles()).toEqual(opener ? [] : ['a']);
  });

  it('a click opens the toast chat and removes the toast', () => {
    add('a', { chatId: 3 });
    add('b');
    fireEvent.click(screen.getAllByRole('status')[0]);
    fireEvent.click(screen.getAllByRole('status')[0]);
    expect(openChat.mock.calls).toEqual([[3]]);
    expect(titles()).toEqual([]);
  });
});
