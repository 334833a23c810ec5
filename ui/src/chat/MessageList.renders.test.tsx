import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { StoredMessage } from '../native/records';
import { createAppStore } from '../store/appStore';
import { StoreProvider } from '../store/StoreContext';
import { answerDrafts } from '../test/draftStore';
import { installFakeBridge } from '../test/fakeBridge';
import { chat, message, settings } from '../test/fixtures';
import { fox, messageListProps } from '../test/messageListProps';
import { ChatView } from './ChatView';
import type { MessageBubbleProps } from './MessageBubble';
import { MessageList } from './MessageList';

// How often each message's bubble rendered, by message id.
const renders = vi.hoisted(() => new Map<number, number>());
vi.mock('./MessageBubble', async (importOriginal) => {
  const actual = await importOriginal<typeof import('./MessageBubble')>();
  function CountedBubble(props: MessageBubbleProps) {
    renders.set(props.message.id, (renders.get(props.message.id) ?? 0) + 1);
    return <actual.MessageBubble {...props} />;
  }
  return { ...actual, MessageBubble: CountedBubble };
});

beforeEach(() => {
  renders.clear();
  Element.prototype.scrollIntoView = vi.fn();
});
afterEach(cleanup);

const fromFox = (id: number) => message(id, { sender_key: 'fox-key', plaintext: `текст ${id}` });
// Every load of the page brings new records with the same fields.
const reloaded = (messages: StoredMessage[]) => messages.map((entry) => ({ ...entry }));

const props = messageListProps;

const history = [1, 2, 3, 4, 5, 6].map(fromFox);
const reaction = { id: 9, message_id: 3, sender_key: 'fox-key', emoji: '👍', created_at: 1 };

describe('what renders the message rows again', () => {
  it.each([
    { event: 'the peer starting to type', next: () => props(reloaded(history), { peerTyping: true }), again: [] },
    {
      event: 'one new message, with the page loaded again',
      next: () => props([...reloaded(history), fromFox(7)]),
      again: [7],
    },
    {
      event: 'a reaction to one message',
      next: () => props(reloaded(history), { reactions: { 3: [reaction] } }),
      again: [3],
    },
    {
      event: 'one message opened to its text',
      next: () => ({ ...props(history), texts: { ...props(history).texts, 4: 'расшифровано' } }),
      again: [4],
    },
    {
      event: 'the picker opened on one message',
      next: () => props(history, { actions: { ...props(history).actions, pickerFor: 5 } }),
      again: [5],
    },
    {
      event: 'a delivery mark on one message',
      next: () => props(history.map((entry) => (entry.id === 2 ? { ...entry, status: 'delivered' as const } : entry))),
      again: [2],
    },
  ])('$event renders only the rows it changed', ({ next, again }) => {
    const view = render(<MessageList {...props(history)} />);
    renders.clear();
    view.rerender(<MessageList {...next()} />);
    expect([...renders.keys()].sort()).toEqual(again);
    if (next().peerTyping) expect(document.querySelector('.typing-indicator')).not.toBeNull();
  });

  it('hands an unchanged row the handlers of the newest render', () => {
    const first = vi.fn();
    const newest = vi.fn();
    const view = render(<MessageList {...props(history, { actions: { ...props(history).actions, openMenu: first } })} />);
    view.rerender(<MessageList {...props(reloaded(history), { actions: { ...props(history).actions, openMenu: newest } })} />);
    const item = screen.getAllByRole('article')[1];
    fireEvent.keyDown(item, { key: 'F10', shiftKey: true });
    expect(first).not.toHaveBeenCalled();
    expect(newest).toHaveBeenCalledWith(expect.objectContaining({ id: 2 }), expect.anything());
  });

  it('renders the edited row with every change of its editor, and only it', () => {
    const editor = (text: string) => ({ text, error: null, onChange: () => {}, onSubmit: () => {}, onCancel: () => {} });
    const editing = (text: string) =>
      props(history, { actions: { ...props(history).actions, editorOf: (id: number) => (id === 6 ? editor(text) : null) } });
    const view = render(<MessageList {...editing('а')} />);
    renders.clear();
    view.rerender(<MessageList {...editing('аб')} />);
    expect([...renders.keys()]).toEqual([6]);
    expect((screen.getByRole('textbox') as HTMLTextAreaElement).value).toBe('аб');
  });
});

describe('the open chat while the peer types', () => {
  it('renders no message row again for the peer’s keys, and only the new row for a new text', () => {
    const bridge = installFakeBridge()
      .answer('get_settings', settings({ notify_sounds: false }))
      .answer('send_typing', null)
      .answer('get_reactions', []);
    answerDrafts(bridge);
    const store = createAppStore();
    act(() =>
      store.setState({
        identity: { nickname: 'Я', public_key: 'my-key', has_identity: true },
        contacts: [fox],
        activeChat: chat(1, { peer_key: 'fox-key' }),
        messages: history,
        decryptedMessages: Object.fromEntries(history.map((entry) => [entry.id, entry.plaintext ?? ''])),
      }),
    );
    render(
      <StoreProvider store={store}>
        <ChatView />
      </StoreProvider>,
    );
    renders.clear();
    for (let key = 0; key < 5; key += 1) act(() => store.getState().setTyping('fox-key', true));
    expect(document.querySelector('.typing-indicator')).not.toBeNull();
    expect(renders.size).toBe(0);

    const next = [...reloaded(history), fromFox(7)];
    act(() =>
      store.setState({
        messages: next,
        decryptedMessages: Object.fromEntries(next.map((entry) => [entry.id, entry.plaintext ?? ''])),
      }),
    );
    expect([...renders.keys()]).toEqual([7]);
  });
});
