import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createAppStore } from '../store/appStore';
import { StoreProvider } from '../store/StoreContext';
import { installFakeBridge, settle } from '../test/fakeBridge';
import { AddContactDialog } from './AddContactDialog';

const KEY = '3WAjyrF65J4mLUm4eaPKtwYRiqT6t1N3WhAwwheyZpw3';

function mount(prefillPk: string, prefillNick: string, onClose = vi.fn()) {
  render(
    <StoreProvider store={createAppStore()}>
      <AddContactDialog prefillPk={prefillPk} prefillNick={prefillNick} onClose={onClose} />
    </StoreProvider>,
  );
  return onClose;
}

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const input = () => (screen.getByRole('dialog').querySelector('textarea') as HTMLTextAreaElement).value;
const comment = () => (screen.getByPlaceholderText('Например: откуда вы знакомы') as HTMLInputElement).value;

describe('AddContactDialog', () => {
  it.each([
    [KEY, 'Лось', `Lumora | Лось | ${KEY}`, 'Лось'],
    [KEY, '', KEY, ''],
    ['', 'Лось', '', 'Лось'],
    ['', '', '', ''],
  ])('prefilled with %j and %j starts with %j', (pk, nick, text, note) => {
    mount(pk, nick);
    expect(input()).toBe(text);
    expect(comment()).toBe(note);
  });

  it('lets the user change the nickname taken from a pasted invitation', async () => {
    const bridge = installFakeBridge().answer('send_contact_request', null).answer('get_contact_requests', []);
    vi.useFakeTimers();
    const onClose = mount('', '');
    fireEvent.change(screen.getByRole('dialog').querySelector('textarea') as Element, {
      target: { value: `Lumora | Лось | ${KEY}` },
    });
    expect(comment()).toBe('Лось');
    fireEvent.change(screen.getByPlaceholderText('Например: откуда вы знакомы'), { target: { value: 'Лосяш' } });
    fireEvent.click(screen.getByText('Добавить'));
    await act(async () => settle());
    expect(bridge.callsOf('send_contact_request')).toEqual([{ recipientPk: KEY, nickname: 'Лосяш' }]);
    expect(screen.getByText('✅ Контакт добавлен!')).toBeTruthy();
    await act(async () => vi.advanceTimersByTime(999));
    expect(onClose).not.toHaveBeenCalled();
    await act(async () => vi.advanceTimersByTime(1));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('closes on the window event of Esc', () => {
    const onClose = mount('', '');
    act(() => void window.dispatchEvent(new Event('lumora:escape')));
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
