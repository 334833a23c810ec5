import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { StoredMessage } from '../native/records';
import { message } from '../test/fixtures';
import { messageListProps } from '../test/messageListProps';
import { MessageList, type MessageListProps } from './MessageList';

afterEach(cleanup);

function props(messages: StoredMessage[], openMenu = vi.fn()): MessageListProps {
  const base = messageListProps(messages);
  return { ...base, actions: { ...base.actions, openMenu } };
}

const fromFox = (id: number, text: string) => message(id, { sender_key: 'fox-key', plaintext: text });
const mine = (id: number, text: string) => message(id, { sender_key: 'my-key', plaintext: text });
const announced = () => screen.getByRole('status').textContent;
const items = () => screen.getAllByRole('article');

describe('message list for assistive technology', () => {
  it('labels each message with its sender and time', () => {
    render(<MessageList {...props([fromFox(1, 'привет'), mine(2, 'здравствуй')])} />);
    const [first, second] = items().map((item) => item.getAttribute('aria-label') ?? '');
    expect(first).toMatch(/^Лиса, \d+ \S+.* \d\d:\d\d$/);
    expect(second.startsWith('Вы, ')).toBe(true);
  });

  it.each([
    {
      case: 'a message from another',
      next: [fromFox(1, 'а'), fromFox(2, 'как дела?')],
      said: 'Новое сообщение от Лиса: как дела?',
    },
    { case: 'one of my own', next: [fromFox(1, 'а'), mine(2, 'ответ')], said: '' },
    { case: 'an older page', next: [fromFox(0, 'старое'), fromFox(1, 'а')], said: '' },
  ])('announces the arrival of $case only when it is another’s and new', ({ next, said }) => {
    const view = render(<MessageList {...props([fromFox(1, 'а')])} />);
    expect(announced()).toBe('');
    view.rerender(<MessageList {...props(next)} />);
    expect(announced()).toBe(said);
  });

  it('waits for the text of a message that is still being opened', () => {
    const view = render(<MessageList {...props([fromFox(1, 'а')])} />);
    const arrived = [fromFox(1, 'а'), fromFox(2, 'как дела?')];
    view.rerender(<MessageList {...props(arrived)} texts={{ 1: 'а' }} />);
    expect(announced()).toBe('');
    view.rerender(<MessageList {...props(arrived)} />);
    expect(announced()).toBe('Новое сообщение от Лиса: как дела?');
  });

  it('says a second message with the same text as a line of its own', () => {
    const view = render(<MessageList {...props([fromFox(1, 'а')])} />);
    view.rerender(<MessageList {...props([fromFox(1, 'а'), fromFox(2, 'да')])} />);
    const firstLine = screen.getByRole('status').firstElementChild;
    view.rerender(<MessageList {...props([fromFox(1, 'а'), fromFox(2, 'да'), fromFox(3, 'да')])} />);
    const secondLine = screen.getByRole('status').firstElementChild;
    expect(secondLine?.textContent).toBe('Новое сообщение от Лиса: да');
    expect(secondLine).not.toBe(firstLine);
  });

  it('moves the focus between messages with the arrows and keeps one Tab stop', () => {
    render(<MessageList {...props([fromFox(1, 'а'), fromFox(2, 'б'), mine(3, 'в')])} />);
    const [first, second, third] = items();
    expect([first.tabIndex, second.tabIndex, third.tabIndex]).toEqual([-1, -1, 0]);
    third.focus();
    fireEvent.keyDown(third, { key: 'ArrowUp' });
    expect(document.activeElement).toBe(second);
    fireEvent.keyDown(second, { key: 'Home' });
    expect(document.activeElement).toBe(first);
    expect([first.tabIndex, second.tabIndex, third.tabIndex]).toEqual([0, -1, -1]);
    fireEvent.keyDown(first, { key: 'End' });
    expect(document.activeElement).toBe(third);
  });

  it.each([
    { keys: { key: 'F10', shiftKey: true }, opens: true },
    { keys: { key: 'ContextMenu' }, opens: true },
    { keys: { key: 'F10' }, opens: false },
    { keys: { key: 'Enter' }, opens: false },
  ])('opens the focused message’s menu on $keys', ({ keys, opens }) => {
    const openMenu = vi.fn();
    render(<MessageList {...props([fromFox(1, 'а'), fromFox(2, 'б')], openMenu)} />);
    const second = items()[1];
    second.focus();
    act(() => void fireEvent.keyDown(second, keys));
    expect(openMenu.mock.calls.map(([target]) => (target as StoredMessage).id)).toEqual(opens ? [2] : []);
  });
});
