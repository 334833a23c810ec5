import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { SupportTicket } from '../native/records';
import { deferred, installFakeBridge, settle, type FakeBridge } from '../test/fakeBridge';
import { setPageVisibility } from '../test/visibility';
import { SEND_FAILED, SUPPORT_POLL_MS, SupportPane } from './SupportPane';
import { supportItems } from './supportItems';

let bridge: FakeBridge;
let history: SupportTicket[];

const ticket = (id: number, created_at: string, fields: Partial<SupportTicket> = {}): SupportTicket => ({
  id,
  message: `вопрос ${id}`,
  created_at,
  status: 'open',
  ...fields,
});
const reply = (id: number, created_at: string) => ({ id, message: `ответ ${id}`, created_at });

const flush = () => act(async () => settle(30));
const tick = () =>
  act(async () => {
    await vi.advanceTimersByTimeAsync(SUPPORT_POLL_MS);
    await settle(30);
  });
const texts = () => [...document.querySelectorAll('.support-text')].map((node) => node.textContent);

beforeEach(() => {
  vi.useFakeTimers();
  history = [];
  bridge = installFakeBridge().answer('get_support_history', () => history);
});

afterEach(() => {
  cleanup();
  setPageVisibility('visible');
  vi.useRealTimers();
});

describe('support items', () => {
  it('orders tickets and replies by time and reads statuses', () => {
    const built = supportItems([
      ticket(2, '2026-03-01T12:00:00Z', { status: 'waiting' }),
      ticket(1, '2026-03-01T10:00:00Z', {
        status: 'in_progress',
        replies: [reply(7, '2026-03-01T11:00:00Z'), reply(8, '2026-03-01T13:00:00Z')],
      }),
    ]);
    expect(built?.items.map((item) => item.id)).toEqual(['t-1', 'r-7', 't-2', 'r-8']);
    expect(built?.replyIds).toEqual(['7', '8']);
    expect(supportItems(null)).toBeNull();
  });
});

describe('SupportPane', () => {
  it('shows the empty desk, and the last ticket’s status in the header', async () => {
    render(<SupportPane visible onUnreadReply={() => {}} />);
    await flush();
    expect(screen.getByText('Служба поддержки')).toBeTruthy();
    history = [
      ticket(1, '2026-03-01T10:00:00Z', { status: 'resolved' }),
      ticket(2, '2026-03-01T11:00:00Z', { status: 'waiting' }),
    ];
    await tick();
    expect(document.querySelector('.support-chip')?.textContent).toBe('waiting');
  });

  it('starts a poll only when the previous one ended', async () => {
    const slow = deferred<unknown>();
    bridge.answer('get_support_history', () => slow.promise);
    render(<SupportPane visible onUnreadReply={() => {}} />);
    await flush();
    await tick();
    await tick();
    expect(bridge.callsOf('get_support_history')).toHaveLength(1);
    slow.resolve([]);
    await flush();
    await tick();
    expect(bridge.callsOf('get_support_history')).toHaveLength(2);
  });

  it('sleeps while the window is hidden and loads at once when it is shown', async () => {
    render(<SupportPane visible={false} onUnreadReply={() => {}} />);
    await flush();
    await tick();
    expect(bridge.callsOf('get_support_history')).toHaveLength(2);
    act(() => setPageVisibility('hidden'));
    await tick();
    await tick();
    await tick();
    expect(bridge.callsOf('get_support_history')).toHaveLength(2);
    act(() => setPageVisibility('visible'));
    await flush();
    expect(bridge.callsOf('get_support_history')).toHaveLength(3);
    await tick();
    expect(bridge.callsOf('get_support_history')).toHaveLength(4);
  });

  it('reports only replies that arrive later, and only while hidden', async () => {
    history = [ticket(1, '2026-03-01T10:00:00Z', { replies: [reply(7, '2026-03-01T11:00:00Z')] })];
    const onUnread = vi.fn();
    const { rerender } = render(<SupportPane visible onUnreadReply={onUnread} />);
    await flush();
    history[0].replies = [reply(7, '2026-03-01T11:00:00Z'), reply(8, '2026-03-01T12:00:00Z')];
    await tick();
    expect(onUnread).not.toHaveBeenCalled();
    rerender(<SupportPane visible={false} onUnreadReply={onUnread} />);
    history[0].replies = [...(history[0].replies ?? []), reply(9, '2026-03-01T13:00:00Z')];
    await tick();
    expect(onUnread).toHaveBeenCalledOnce();
    await tick();
    expect(onUnread).toHaveBeenCalledOnce();
  });

  it('sends the trimmed text, shows it at once and then the desk’s copy', async () => {
    bridge.answer('send_support_message', () => {
      history = [ticket(1, '2026-03-01T10:00:00Z', { message: 'помогите' })];
      return null;
    });
    render(<SupportPane visible onUnreadReply={() => {}} />);
    await flush();
    const input = screen.getByPlaceholderText('Напишите сообщение…');
    fireEvent.change(input, { target: { value: '  помогите ' } });
    fireEvent.keyDown(input, { key: 'Enter' });
    expect(texts()).toEqual(['помогите']);
    await flush();
    expect(bridge.callsOf('send_support_message')).toEqual([{ message: 'помогите' }]);
    expect(document.querySelector('[data-support-item="t-1"]')).not.toBeNull();
    expect((input as HTMLInputElement).value).toBe('');
  });

  it('keeps a failed message in the input and says so', async () => {
    bridge.fail('send_support_message', 'Not authenticated');
    render(<SupportPane visible onUnreadReply={() => {}} />);
    await flush();
    const input = screen.getByPlaceholderText('Напишите сообщение…') as HTMLInputElement;
    fireEvent.change(input, { target: { value: 'не доходит' } });
    fireEvent.click(screen.getByTitle('Отправить'));
    await flush();
    expect(screen.getByRole('alert').textContent).toBe(SEND_FAILED);
    expect(texts()).toEqual([]);
    expect(input.value).toBe('не доходит');
  });

  it('sends nothing for blanks or Shift+Enter', async () => {
    render(<SupportPane visible onUnreadReply={() => {}} />);
    await flush();
    const input = screen.getByPlaceholderText('Напишите сообщение…');
    fireEvent.change(input, { target: { value: '   ' } });
    fireEvent.keyDown(input, { key: 'Enter' });
    fireEvent.change(input, { target: { value: 'текст' } });
    fireEvent.keyDown(input, { key: 'Enter', shiftKey: true });
    await flush();
    expect(bridge.callsOf('send_support_message')).toEqual([]);
  });
});
