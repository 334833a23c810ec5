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

  it('a click opens the toast chat and removes the toast', () => {
    add('a', { chatId: 3 });
    add('b');
    fireEvent.click(screen.getAllByRole('status')[0]);
    fireEvent.click(screen.getAllByRole('status')[0]);
    expect(openChat.mock.calls).toEqual([[3]]);
    expect(titles()).toEqual([]);
  });
});
