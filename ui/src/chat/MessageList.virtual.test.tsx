import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { message } from '../test/fixtures';
import { messageListProps } from '../test/messageListProps';
import { MessageList } from './MessageList';

afterEach(cleanup);

// A long history, two minutes apart: jsdom lays nothing out, so the list shows
// the rows at its top as tall as the window, besides those it keeps.
const HISTORY = 2000;
const history = Array.from({ length: HISTORY }, (_, index) =>
  message(index + 1, { sender_key: 'fox-key', plaintext: `текст ${index + 1}`, timestamp: 1_700_000_000 + index * 120 }),
);
const items = () => screen.getAllByRole('article');
const shownIds = () => items().map((item) => Number(item.querySelector('[data-message-id]')?.getAttribute('data-message-id')));

describe('a long chat in the message list', () => {
  it('keeps only the rows near the view in the document, and the newest as the Tab stop', () => {
    render(<MessageList {...messageListProps(history)} />);
    expect(items().length).toBeLessThan(60);
    const stops = items().filter((item) => item.tabIndex === 0);
    expect(stops.map((item) => item.textContent)).toEqual([expect.stringContaining(`текст ${HISTORY}`)]);
  });

  it('walks by the arrows into rows that were not rendered', () => {
    render(<MessageList {...messageListProps(history)} />);
    expect(shownIds()).not.toContain(HISTORY - 1);
    const newest = items().find((item) => item.tabIndex === 0) as HTMLElement;
    newest.focus();
    fireEvent.keyDown(newest, { key: 'ArrowUp' });
    expect(document.activeElement?.textContent).toContain(`текст ${HISTORY - 1}`);
    expect((document.activeElement as HTMLElement).tabIndex).toBe(0);
    fireEvent.keyDown(document.activeElement as HTMLElement, { key: 'End' });
    expect(document.activeElement?.textContent).toContain(`текст ${HISTORY}`);
  });

  it('renders the search’s current match wherever the list stands', () => {
    const search = { query: 'текст', currentId: 1200, isMatch: () => true };
    render(<MessageList {...messageListProps(history, { search })} />);
    expect(shownIds()).toContain(1200);
  });

  it('renders a replied-to message far above before it jumps to it', () => {
    const reply = message(HISTORY + 1, { sender_key: 'fox-key', plaintext: 'ответ', reply_to: 700, timestamp: 1_800_000_000 });
    const rendered = new Set<number>();
    const register = (id: number) => (element: HTMLDivElement | null) => void (element ? rendered.add(id) : rendered.delete(id));
    const jumpTo = vi.fn((id: number) => expect(rendered.has(id)).toBe(true));
    render(<MessageList {...messageListProps([...history, reply], { register, jumpTo })} />);
    expect(rendered.has(700)).toBe(false);
    act(() => void fireEvent.click(document.querySelector('.reply-quote') as HTMLElement));
    expect(jumpTo).toHaveBeenCalledWith(700);
  });
});
