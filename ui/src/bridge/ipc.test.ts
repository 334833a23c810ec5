import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge } from '../test/fakeBridge';
import { BRIDGE_UNAVAILABLE, invoke, listen } from './ipc';

afterEach(() => {
  delete window.webkit;
});

describe('invoke', () => {
  it('posts the command with its arguments and answers the reply', async () => {
    const bridge = installFakeBridge().answer('get_messages', (args: { limit: number }) => [args.limit]);
    await expect(invoke('get_messages', { chatId: 3, limit: 50 })).resolves.toEqual([50]);
    expect(bridge.calls).toEqual([{ cmd: 'get_messages', args: { chatId: 3, limit: 50 } }]);
  });

  it('sends an empty object for a command without arguments and answers null for no result', async () => {
    const bridge = installFakeBridge().answer('sign_out', undefined);
    await expect(invoke('sign_out')).resolves.toBeNull();
    expect(bridge.calls[0].args).toEqual({});
  });

  it.each([
    ['an Error, as WebKit delivers it', new Error('Not authenticated'), 'Not authenticated'],
    ['a plain string', 'Контакт не авторизован.', 'Контакт не авторизован.'],
    ['some other value', 42, '42'],
  ])('rejects with the plain text when the reply is %s', async (_, reason, text) => {
    window.webkit = { messageHandlers: { lumora: { postMessage: () => Promise.reject(reason) } } };
    await expect(invoke('server_status')).rejects.toBe(text);
  });

  it('rejects with a text when the page has no bridge', async () => {
    delete window.webkit;
    await expect(invoke('get_identity')).rejects.toBe(BRIDGE_UNAVAILABLE);
  });
});

describe('events', () => {
  it('delivers a dispatched event to each subscriber of that name only', async () => {
    const first = vi.fn();
    const second = vi.fn();
    const other = vi.fn();
    const stops = await Promise.all([listen('typing', first), listen('typing', second), listen('nudge', other)]);
    window.__lumoraDispatchEvent?.('typing', { sender_pk: 'a', is_typing: true });
    expect(first).toHaveBeenCalledWith({ sender_pk: 'a', is_typing: true });
    expect(second).toHaveBeenCalledTimes(1);
    expect(other).not.toHaveBeenCalled();
    stops.forEach((stop) => stop());
  });

  it('stops delivering after unsubscribing, leaving other subscriptions of the same handler', async () => {
    const handler = vi.fn();
    const stopFirst = await listen('navigate', handler);
    const stopSecond = await listen('navigate', handler);
    stopFirst();
    window.__lumoraDispatchEvent?.('navigate', 'settings');
    expect(handler).toHaveBeenCalledTimes(1);
    stopSecond();
    window.__lumoraDispatchEvent?.('navigate', 'settings');
    expect(handler).toHaveBeenCalledTimes(1);
  });

  it('keeps delivering to the other subscribers when one handler throws or rejects', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const after = vi.fn();
    const stops = await Promise.all([
      listen('message-deleted', () => {
        throw new Error('broken view');
      }),
      listen('message-deleted', () => Promise.reject(new Error('broken load'))),
      listen('message-deleted', after),
    ]);
    window.__lumoraDispatchEvent?.('message-deleted', { message_id: 1 });
    await Promise.resolve();
    expect(after).toHaveBeenCalledTimes(1);
    expect(error).toHaveBeenCalledTimes(2);
    stops.forEach((stop) => stop());
    error.mockRestore();
  });
});
