import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Chat, ServerSticker, StoredMessage } from '../native/records';
import { createAppStore, type AppStore } from '../store/appStore';
import { placeholderChat } from '../store/selection';
import { StoreProvider } from '../store/StoreContext';
import { answerDrafts } from '../test/draftStore';
import { deferred, installFakeBridge, settle, type FakeBridge } from '../test/fakeBridge';
import { chat, contact, message, settings } from '../test/fixtures';
import { sticker } from '../test/shopFixtures';
import type { ShellViews } from '../viewSlots/shellViews';
import { ViewsProvider } from '../viewSlots/ViewsContext';
import { ChatView } from './ChatView';

// Generous, since the machine running the tests is shared.
const WAIT = { timeout: 15_000 };
vi.setConfig({ testTimeout: 30_000 });

let bridge: FakeBridge;
let drafts: Map<number, string>;
let store: AppStore;
const state = () => store.getState();
const ME = 'my-key';

beforeEach(() => {
  localStorage.clear();
  Element.prototype.scrollIntoView = vi.fn();
  bridge = installFakeBridge()
    .answer('get_contacts', [])
    .answer('get_chats', [])
    .answer('get_messages', [])
    .answer('mark_read', null)
    .answer('get_reactions', [])
    .answer('get_settings', settings({ notify_sounds: false }))
    .answer('send_typing', null)
    .answer('send_message', 1)
    .answer('send_file', 1);
  drafts = answerDrafts(bridge);
  store = createAppStore();
  store.setState({ identity: { nickname: 'Медведь', public_key: ME, has_identity: true } });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

function show(open: Chat, messages: StoredMessage[] = [], texts: Record<number, string> = {}) {
  act(() =>
    store.setState({
      activeChat: open,
      messages,
      decryptedMessages: Object.fromEntries(messages.map((m) => [m.id, texts[m.id] ?? m.plaintext ?? ''])),
    }),
  );
}

function mount(open: Chat, messages: StoredMessage[] = [], texts: Record<number, string> = {}) {
  show(open, messages, texts);
  return render(
    <StoreProvider store={store}>
      <ChatView />
    </StoreProvider>,
  );
}

const composer = () => screen.getByPlaceholderText('Сообщение') as HTMLTextAreaElement;
const type = (text: string) => fireEvent.change(composer(), { target: { value: text } });

describe('composer', () => {
  it('sends one message on Ctrl+Enter and Cmd+Enter, with the reply id, then clears the text', async () => {
    mount(chat(1, { peer_key: 'peer' }));
    for (const modifier of [{ ctrlKey: true }, { metaKey: true, shiftKey: true }]) {
      type('  привет  ');
      fireEvent.keyDown(composer(), { key: 'Enter', ...modifier });
      await act(() => settle(20));
      expect(composer().value).toBe('');
    }
    expect(bridge.callsOf('send_message')).toEqual([
      { recipientPk: 'peer', text: 'привет', replyTo: null, expireAfter: null, scheduledAt: null },
      { recipientPk: 'peer', text: 'привет', replyTo: null, expireAfter: null, scheduledAt: null },
    ]);
  });

  it('keeps the text when the send is refused and says why until the text changes', async () => {
    bridge.fail('send_message', 'нет связи');
    mount(chat(1, { peer_key: 'peer' }));
    type('важное');
    fireEvent.keyDown(composer(), { key: 'Enter' });
    await act(() => settle(20));
    expect(composer().value).toBe('важное');
    expect(screen.getByRole('alert').textContent).toBe('Сообщение не отправлено: нет связи');
    type('важное!');
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('offers no disappearing-message timer, which nothing would carry out', () => {
    mount(chat(1, { peer_key: 'peer' }));
    expect(screen.queryByTitle('Исчезающее сообщение')).toBeNull();
    expect(screen.queryByTitle(/Исчезнет через/)).toBeNull();
  });

  it('signals typing on every change and its end 3 s after the last', async () => {
    vi.useFakeTimers();
    mount(chat(1, { peer_key: 'peer' }));
    type('a');
    type('ab');
    act(() => vi.advanceTimersByTime(2000));
    type('abc');
    act(() => vi.advanceTimersByTime(2999));
    expect(bridge.callsOf('send_typing').map((args) => args.isTyping)).toEqual([true, true, true]);
    act(() => vi.advanceTimersByTime(1));
    expect(bridge.callsOf('send_typing')).toEqual([
      { recipientPk: 'peer', isTyping: true },
      { recipientPk: 'peer', isTyping: true },
      { recipientPk: 'peer', isTyping: true },
      { recipientPk: 'peer', isTyping: false },
    ]);
  });

  it('ends typing for the earlier peer when typing goes on in another chat, and on every send', async () => {
    mount(chat(1, { peer_key: 'first' }));
    type('a');
    show(chat(2, { peer_key: 'second' }));
    type('b');
    fireEvent.keyDown(composer(), { key: 'Enter' });
    await act(() => settle(20));
    drafts.set(3, 'из черновика');
    show(chat(3, { peer_key: 'third' }));
    await act(() => settle(20));
    fireEvent.keyDown(composer(), { key: 'Enter' });
    await act(() => settle(20));
    expect(bridge.callsOf('send_typing')).toEqual([
      { recipientPk: 'first', isTyping: true },
      { recipientPk: 'first', isTyping: false },
      { recipientPk: 'second', isTyping: true },
      { recipientPk: 'second', isTyping: false },
      { recipientPk: 'third', isTyping: false },
    ]);
    expect(bridge.callsOf('send_message').map((args) => args.recipientPk)).toEqual(['second', 'third']);
  });

  it('keeps the stop button of a running recording after typing and after a switch to a group', async () => {
    const stopTrack = vi.fn();
    Object.defineProperty(navigator, 'mediaDevices', {
      configurable: true,
      value: { getUserMedia: async () => ({ getTracks: () => [{ stop: stopTrack }] }) },
    });
    vi.stubGlobal(
      'MediaRecorder',
      class {
        static isTypeSupported = () => true;
        state = 'inactive';
        mimeType = 'audio/webm';
        onstop: (() => void) | null = null;
        start() {
          this.state = 'recording';
        }
        stop() {
          this.state = 'inactive';
          this.onstop?.();
        }
      },
    );
    mount(chat(1, { peer_key: 'peer' }));
    fireEvent.click(screen.getByTitle('Голосовое сообщение'));
    await screen.findByTitle('Остановить (0с)', {}, WAIT);
    type('пока пишу');
    show(chat(2, { chat_type: 'group', peer_key: null, group_id: 'g' }));
    fireEvent.click(screen.getByTitle('Остановить (0с)'));
    await vi.waitFor(() => expect(stopTrack).toHaveBeenCalled(), WAIT);
    expect(screen.queryByTitle(/Остановить|Голосовое сообщение/)).toBeNull();
  });

  it('keeps drafts across a chat switch and drops a draft emptied', async () => {
    mount(chat(1));
    type('недописанное');
    show(chat(2));
    expect(composer().value).toBe('');
    await act(() => settle(20));
    expect(drafts.get(1)).toBe('недописанное');
    type('второй');
    show(chat(1));
    await vi.waitFor(() => expect(composer().value).toBe('недописанное'), WAIT);
    expect(drafts.get(2)).toBe('второй');
    type('');
    await act(() => settle(20));
    expect(drafts.has(1)).toBe(false);
    expect(Object.keys(localStorage)).toEqual([]);
  });

  it('keeps what is typed before the stored draft arrives', async () => {
    drafts.set(1, 'старый черновик');
    const late = deferred<string>();
    bridge.answer('get_draft', () => late.promise);
    mount(chat(1));
    type('новое');
    late.resolve('старый черновик');
    await act(() => settle(20));
    expect(composer().value).toBe('новое');
    show(chat(2));
    await act(() => settle(20));
    expect(drafts.get(1)).toBe('новое');
  });

  it('saves nothing for a chat left before its draft arrived, and shows no late draft in the next chat', async () => {
    drafts.set(1, 'сохранённый');
    const late = deferred<string>();
    bridge.answer('get_draft', ({ chatId }: Record<string, unknown>) => (chatId === 1 ? late.promise : ''));
    mount(chat(1));
    show(chat(2));
    late.resolve('сохранённый');
    await act(() => settle(20));
    expect(composer().value).toBe('');
    expect(bridge.callsOf('save_draft')).toEqual([]);
    expect(drafts.get(1)).toBe('сохранённый');
  });

  it('removes the draft of a sent text', async () => {
    drafts.set(1, 'готово');
    mount(chat(1));
    await vi.waitFor(() => expect(composer().value).toBe('готово'), WAIT);
    fireEvent.click(screen.getByTitle('Отправить'));
    await act(() => settle(20));
    expect(drafts.has(1)).toBe(false);
  });

  it('sends files up to 10 MiB, refuses one byte more in a toast, and types untyped files as octet-stream', async () => {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    const refusals = () => state().toasts.length + alert.mock.calls.length;
    mount(chat(1, { peer_key: 'peer' }));
    const input = screen.getByTestId('attach-input');
    const sized = (name: string, bytes: number, kind = '') => {
      const file = new File(['hi'], name, { type: kind });
      Object.defineProperty(file, 'size', { value: bytes });
      return file;
    };
    for (const file of [sized('big.bin', 10 * 1024 * 1024 + 1), sized('exact.bin', 10 * 1024 * 1024), sized('raw', 2)]) {
      const before = bridge.callsOf('send_file').length + refusals();
      fireEvent.change(input, { target: { files: [file] } });
      await vi.waitFor(() => expect(bridge.callsOf('send_file').length + refusals()).toBe(before + 1), WAIT);
    }
    expect(alert).not.toHaveBeenCalled();
    expect(state().toasts).toEqual([{ id: 1, type: 'error', title: 'Файл слишком большой (макс. 10 МБ)' }]);
    expect(bridge.callsOf('send_file')).toEqual([
      { recipientPk: 'peer', fileName: 'exact.bin', mimeType: 'application/octet-stream', dataBase64: 'aGk=' },
      { recipientPk: 'peer', fileName: 'raw', mimeType: 'application/octet-stream', dataBase64: 'aGk=' },
    ]);
    alert.mockRestore();
  });

  it('a file sent to a new contact finishing after the user opened another keeps that one open', async () => {
    const answer = deferred<number>();
    bridge.answer('send_file', () => answer.promise).answer('get_chats', [chat(12, { peer_key: 'peer-x' })]);
    const x = placeholderChat('peer-x');
    const y = placeholderChat('peer-y');
    act(() => state().setActiveChat(x));
    mount(x);
    fireEvent.change(screen.getByTestId('attach-input'), {
      target: { files: [new File(['hi'], 'a.txt', { type: 'text/plain' })] },
    });
    await vi.waitFor(() => expect(bridge.callsOf('send_file')).toHaveLength(1), WAIT);
    act(() => state().setActiveChat(y));
    await act(async () => {
      answer.resolve(31);
      await settle(30);
    });
    expect(state().activeChat?.id).toBe(y.id);
    expect(state().openTabs.map((tab) => tab.id)).toEqual([12, y.id]);
  });

  it('keeps the text typed to a new contact when a first file turns the placeholder into the stored chat', async () => {
    bridge.answer('get_chats', [chat(7, { peer_key: 'new' })]);
    mount(chat(-2, { peer_key: 'new' }));
    type('подпись к файлу');
    fireEvent.change(screen.getByTestId('attach-input'), {
      target: { files: [new File(['hi'], 'a.txt', { type: 'text/plain' })] },
    });
    await vi.waitFor(() => expect(state().activeChat?.id).toBe(7), WAIT);
    expect(composer().value).toBe('подпись к файлу');
    show(chat(8, { peer_key: 'other' }));
    expect(composer().value).toBe('');
    await act(() => settle(20));
    expect(drafts.get(7)).toBe('подпись к файлу');
  });

  it('edits the newest own text that is not deleted on arrow up, and keeps edit mode when the edit fails', async () => {
    bridge.fail('edit_message_cmd', 'сервер недоступен');
    mount(chat(1), [
      message(1, { sender_key: ME, plaintext: 'старое' }),
      message(2, { sender_key: ME, plaintext: 'новое' }),
      message(3, { sender_key: ME, is_deleted: 1, plaintext: 'удалённое' }),
      message(4, { sender_key: ME, content_type: 'sticker', plaintext: 'https://example.org/s.png' }),
      message(5, {
        sender_key: ME,
        content_type: 'image',
        plaintext: '{"file_name":"a.png","mime_type":"image/png","data":"aGk="}',
      }),
      message(6, { sender_key: 'peer-1', plaintext: 'чужое' }),
    ]);
    fireEvent.keyDown(composer(), { key: 'ArrowUp' });
    const box = document.querySelector('.edit-box textarea') as HTMLTextAreaElement;
    expect(box.value).toBe('новое');
    fireEvent.change(box, { target: { value: 'исправлено' } });
    fireEvent.keyDown(box, { key: 'Enter' });
    await act(() => settle(20));
    expect(bridge.callsOf('edit_message_cmd')).toEqual([{ msgId: 2, chatId: 1, newText: 'исправлено' }]);
    expect((document.querySelector('.edit-box textarea') as HTMLTextAreaElement).value).toBe('исправлено');
    expect(screen.getByRole('alert').textContent).toContain('сервер недоступен');

    bridge.answer('edit_message_cmd', null);
    fireEvent.click(screen.getByTitle('Сохранить'));
    await act(() => settle(20));
    expect(document.querySelector('.edit-box')).toBeNull();
  });

  it.each([
    { name: 'an own text', fields: { sender_key: ME }, offered: true },
    { name: 'an own deleted text', fields: { sender_key: ME, is_deleted: 1 }, offered: false },
    { name: 'an own picture', fields: { sender_key: ME, content_type: 'image' as const }, offered: false },
    { name: 'an own file', fields: { sender_key: ME, content_type: 'file' as const }, offered: false },
    { name: 'an own sticker', fields: { sender_key: ME, content_type: 'sticker' as const }, offered: false },
    { name: "the peer's text", fields: { sender_key: 'peer-1' }, offered: false },
  ])('the menu of $name offers to edit it: $offered', ({ fields, offered }) => {
    const record = '{"file_name":"a.png","mime_type":"image/png","data":"aGk="}';
    mount(chat(1), [message(1, { plaintext: 'content_type' in fields ? record : 'текст', ...fields })]);
    fireEvent.contextMenu(document.querySelector('.chat-bubble') as HTMLElement, { clientX: 5, clientY: 5 });
    expect(screen.getByRole('menu').textContent?.includes('Редактировать')).toBe(offered);
  });

  it('lists group members for a mention and puts the picked name in the text', async () => {
    bridge.answer('get_group_members', [
      { group_id: 'g', public_key: ME, nickname: 'Андрей', is_admin: true, joined_at: 1 },
      { group_id: 'g', public_key: 'a', nickname: 'Анна', is_admin: false, joined_at: 1 },
      { group_id: 'g', public_key: 'b', nickname: 'Антон', is_admin: false, joined_at: 1 },
    ]);
    mount(chat(5, { chat_type: 'group', group_id: 'g', peer_key: null, group_name: 'Друзья' }));
    await act(() => settle(10));
    type('привет @ан');
    expect([...document.querySelectorAll('.mention-row')].map((row) => row.textContent)).toEqual(['А@Анна', 'А@Антон']);
    fireEvent.mouseDown(screen.getByText('@Антон'));
    expect(composer().value).toBe('привет @Антон ');
    expect(document.querySelector('.mention-row')).toBeNull();
    expect(screen.getByTitle('Удалить группу')).toBeTruthy();
  });

  it('chooses a mention with the arrows and Enter from the field, and Esc closes the list', async () => {
    bridge.answer('get_group_members', [
      { group_id: 'g', public_key: 'a', nickname: 'Анна', is_admin: false, joined_at: 1 },
      { group_id: 'g', public_key: 'b', nickname: 'Антон', is_admin: false, joined_at: 1 },
    ]);
    mount(chat(5, { chat_type: 'group', group_id: 'g', peer_key: null, group_name: 'Друзья' }));
    await act(() => settle(10));
    type('привет @ан');
    const chosen = () => document.getElementById(composer().getAttribute('aria-activedescendant') ?? '')?.textContent;
    expect(chosen()).toBe('А@Анна');
    fireEvent.keyDown(composer(), { key: 'ArrowUp' });
    expect(chosen()).toBe('А@Антон');
    fireEvent.keyDown(composer(), { key: 'ArrowDown' });
    fireEvent.keyDown(composer(), { key: 'ArrowDown' });
    expect(chosen()).toBe('А@Антон');
    fireEvent.keyDown(composer(), { key: 'Enter' });
    expect(composer().value).toBe('привет @Антон ');
    expect(bridge.calls.filter((call) => call.cmd === 'send_group_message')).toEqual([]);
    type('привет @ан');
    fireEvent.keyDown(composer(), { key: 'Escape' });
    expect(document.querySelector('.mention-row')).toBeNull();
    expect(composer().hasAttribute('aria-activedescendant')).toBe(false);
  });
});

describe('chat view', () => {
  const page = (count: number, from = 1) =>
    Array.from({ length: count }, (_, index) => message(from + index, { timestamp: 1_700_000_000 + from + index }));

  it('offers older messages after a full first page and stops after a short older page', async () => {
    const older = page(49, 100);
    bridge.answer('get_messages', (args: Record<string, unknown>) => (args.before ? older : []));
    mount(chat(1), page(50, 200));
    const more = await screen.findByText('↑ Загрузить ещё', {}, WAIT);
    fireEvent.click(more);
    expect(screen.getByText('⏳ Загрузка…')).toBeTruthy();
    await vi.waitFor(() => expect(state().messages).toHaveLength(99), WAIT);
    await vi.waitFor(() => expect(screen.queryByText('⏳ Загрузка…')).toBeNull(), WAIT);
    expect(bridge.callsOf('get_messages')).toEqual([{ chatId: 1, limit: 50, before: 1_700_000_200, beforeId: 200 }]);
    expect(screen.queryByText('↑ Загрузить ещё')).toBeNull();
    // A new message reloads the newest page only: the older ones can be paged in again.
    act(() => store.setState({ messages: page(50, 201) }));
    expect(screen.getByText('↑ Загрузить ещё')).toBeTruthy();
  });

  it('keeps the row being read in place when an older page comes in above it', async () => {
    bridge.answer('get_messages', (args: Record<string, unknown>) => (args.before ? page(50, 100) : []));
    const view = mount(chat(1), page(50, 200));
    const list = view.container.querySelector('.message-list') as HTMLDivElement;
    let contentHeight = 4000;
    Object.defineProperty(list, 'scrollHeight', { configurable: true, get: () => contentHeight });
    await screen.findByText('↑ Загрузить ещё', {}, WAIT);
    list.scrollTop = 30;
    fireEvent.scroll(list);
    // The older page adds its rows' height above the row the user reads.
    act(() => void (contentHeight = 7600));
    await vi.waitFor(() => expect(list.scrollTop).toBe(30 + 3600), WAIT);
  });

  it('follows what grows below the view while the user stands at the end, and not once they scrolled up', () => {
    // The list's children report their new sizes through the observers made here.
    const observers: ((entries: ResizeObserverEntry[]) => void)[] = [];
    vi.stubGlobal(
      'ResizeObserver',
      class {
        constructor(callback: (entries: ResizeObserverEntry[]) => void) {
          observers.push(callback);
        }
        observe() {}
        unobserve() {}
        disconnect() {}
      },
    );
    try {
      const view = mount(chat(1), page(3));
      const list = view.container.querySelector('.message-list') as HTMLDivElement;
      let contentHeight = 2000;
      Object.defineProperty(list, 'scrollHeight', { configurable: true, get: () => contentHeight });
      Object.defineProperty(list, 'clientHeight', { configurable: true, value: 400 });
      const grow = (height: number) => {
        contentHeight = height;
        for (const report of observers) report([]);
      };
      list.scrollTop = 1600;
      fireEvent.scroll(list);
      // A picture's bubble or an edit box grows after the list reached its end.
      grow(2022);
      expect(list.scrollTop).toBe(2022);
      list.scrollTop = 900;
      fireEvent.scroll(list);
      grow(2300);
      expect(list.scrollTop).toBe(900);
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it('shows no paging after a short first page, and the placeholder for an empty chat', () => {
    mount(chat(1), page(49));
    expect(screen.queryByText('↑ Загрузить ещё')).toBeNull();
    cleanup();
    mount(chat(-3, { peer_key: 'new' }));
    expect(screen.getByText(/Сообщения зашифрованы E2E\./)).toBeTruthy();
    expect(screen.queryByTitle('Открепить чат в отдельное окно')).toBeNull();
  });

  it('counts list changes while scrolled up and clears the count at the end', () => {
    const view = mount(chat(1), page(3));
    const list = view.container.querySelector('.message-list') as HTMLDivElement;
    Object.defineProperties(list, {
      scrollHeight: { configurable: true, value: 2000 },
      clientHeight: { configurable: true, value: 400 },
    });
    list.scrollTop = 500;
    fireEvent.scroll(list);
    expect(screen.getByText('↓ Вниз')).toBeTruthy();
    // An older page in front is nothing new.
    act(() => store.setState({ messages: [message(0), ...page(3)] }));
    expect(screen.getByText('↓ Вниз')).toBeTruthy();
    act(() => store.setState({ messages: [message(0), ...page(4)] }));
    expect(screen.getByText('↓ 1 новое')).toBeTruthy();
    act(() => store.setState({ messages: page(7) }));
    expect(screen.getByText('↓ 2 новых')).toBeTruthy();
    // A reload of a full page drops the oldest as the newest arrives.
    act(() => store.setState({ messages: page(7, 2) }));
    expect(screen.getByText('↓ 3 новых')).toBeTruthy();
    list.scrollTop = 1550;
    fireEvent.scroll(list);
    expect(screen.queryByText(/новых|новое|Вниз/)).toBeNull();
  });

  it('shows the reply quote with its sender and marks the replied message on a jump', () => {
    vi.useFakeTimers();
    mount(chat(1), [message(1, { sender_key: ME, plaintext: 'исходное' }), message(2, { reply_to: 1, plaintext: 'ответ' })]);
    const quote = document.querySelector('.reply-quote') as HTMLElement;
    expect(quote.textContent).toBe('Выисходное');
    fireEvent.click(quote);
    const target = document.querySelector('[data-message-id="1"]')?.parentElement as HTMLElement;
    expect(target.classList.contains('message-jumped')).toBe(true);
    act(() => vi.advanceTimersByTime(1500));
    expect(target.classList.contains('message-jumped')).toBe(false);
  });

  it('searches with Ctrl+F, wraps with Enter and Shift+Enter, and says when nothing matches', () => {
    vi.useFakeTimers();
    mount(chat(1), [message(1, { plaintext: 'кот' }), message(2, { plaintext: 'пёс' }), message(3, { plaintext: 'Котлета' })]);
    fireEvent.keyDown(window, { key: 'f', code: 'KeyF', ctrlKey: true });
    const input = screen.getByPlaceholderText('Поиск по сообщениям...');
    fireEvent.change(input, { target: { value: 'КОТ' } });
    expect(screen.getByText('1 из 2')).toBeTruthy();
    fireEvent.keyDown(input, { key: 'Enter' });
    expect(screen.getByText('2 из 2')).toBeTruthy();
    fireEvent.keyDown(input, { key: 'Enter' });
    expect(screen.getByText('1 из 2')).toBeTruthy();
    fireEvent.keyDown(input, { key: 'Enter', shiftKey: true });
    expect(screen.getByText('2 из 2')).toBeTruthy();
    expect(document.querySelector('.search-current')?.textContent).toContain('Котлета');
    expect([...document.querySelectorAll('mark')].map((mark) => mark.textContent)).toEqual(['кот', 'Кот']);
    fireEvent.change(input, { target: { value: 'рыба' } });
    expect(screen.getByText('Не найдено')).toBeTruthy();
    act(() => void window.dispatchEvent(new Event('lumora:escape')));
    expect(screen.queryByPlaceholderText('Поиск по сообщениям...')).toBeNull();
  });

  it.each([
    ['a Russian layout', { key: 'а', code: 'KeyF', ctrlKey: true }, true],
    ['Caps Lock', { key: 'F', code: 'KeyF', ctrlKey: true }, true],
    ['Command', { key: 'f', code: 'KeyF', metaKey: true }, true],
    ['Ctrl+Shift+F, the global search', { key: 'F', code: 'KeyF', ctrlKey: true, shiftKey: true }, false],
    ['F alone', { key: 'f', code: 'KeyF' }, false],
  ])('Ctrl+F by key position: %s', (_name, press, opens) => {
    mount(chat(1), [message(1, { plaintext: 'кот' })]);
    fireEvent.keyDown(window, press);
    expect(screen.queryByPlaceholderText('Поиск по сообщениям...') !== null).toBe(opens);
  });

  it('deletes an own message only after confirmation, and toggles the own reaction', async () => {
    bridge.answer('delete_message_cmd', null).answer('add_reaction_cmd', null).answer('remove_reaction_cmd', null);
    mount(chat(1), [message(1, { sender_key: ME, plaintext: 'моё' })]);
    act(() => store.setState({ reactions: { 1: [{ id: 1, message_id: 1, sender_key: ME, emoji: '👍', created_at: 1 }] } }));
    const bubble = document.querySelector('.chat-bubble') as HTMLElement;
    fireEvent.contextMenu(bubble, { clientX: 10, clientY: 10 });
    fireEvent.click(screen.getByText('Удалить'));
    expect(screen.getByText('Удалить это сообщение? Оно удалится только у вас')).toBeTruthy();
    expect(bridge.callsOf('delete_message_cmd')).toEqual([]);
    fireEvent.click(screen.getByText('Подтвердить'));
    await act(() => settle(10));
    expect(bridge.callsOf('delete_message_cmd')).toEqual([{ msgId: 1, chatId: 1 }]);

    fireEvent.click(screen.getByText('👍 1'));
    fireEvent.contextMenu(bubble, { clientX: 10, clientY: 10 });
    fireEvent.click(screen.getAllByText('🔥')[0]);
    await act(() => settle(10));
    expect(bridge.callsOf('remove_reaction_cmd')).toEqual([{ msgId: 1, chatId: 1, emoji: '👍' }]);
    expect(bridge.callsOf('add_reaction_cmd')).toEqual([{ msgId: 1, chatId: 1, emoji: '🔥' }]);
    expect(document.querySelector('.message-menu')).toBeNull();
  });

  it.each([
    { pinnable: [1], offered: true },
    { pinnable: [], offered: false },
  ])('offers the pin only for a message the service named ($pinnable), and says why otherwise', async ({ pinnable, offered }) => {
    bridge.answer('get_pinnable_messages', pinnable).answer('server_pin_message', null);
    mount(chat(1, { peer_key: 'peer' }), [message(1, { sender_key: 'peer', plaintext: 'важно' })]);
    await act(() => settle(10));
    fireEvent.contextMenu(document.querySelector('.chat-bubble') as HTMLElement, { clientX: 5, clientY: 5 });
    expect(screen.queryByText('📌 Закрепить') !== null).toBe(offered);
    const note = screen.queryByText('📌 Закрепить нельзя: сервер не сообщил номер этого сообщения');
    expect(note !== null).toBe(!offered);
    if (note) {
      expect(note.getAttribute('aria-disabled')).toBe('true');
      fireEvent.click(note);
      await act(() => settle(10));
      expect(bridge.callsOf('server_pin_message')).toEqual([]);
    }
  });

  it('replies with the file record text of a file message', () => {
    const record = '{"file_name":"a.txt","mime_type":"text/plain","data":"aGk="}';
    mount(chat(1, { peer_key: 'peer' }), [message(1, { content_type: 'file', plaintext: record })]);
    fireEvent.contextMenu(document.querySelector('.chat-bubble') as HTMLElement, { clientX: 5, clientY: 5 });
    expect(screen.queryByText('Редактировать')).toBeNull();
    fireEvent.click(screen.getByText('Ответить'));
    expect(document.querySelector('.reply-bar')?.textContent).toContain('a.txt');
    expect(document.activeElement).toBe(composer());
  });

  it('shows the header of a known contact and nudges', async () => {
    bridge.answer('send_nudge', null);
    act(() => store.setState({ contacts: [contact('peer', { nickname: 'Лиса', status: 'online' })] }));
    mount(chat(1, { peer_key: 'peer' }));
    expect(document.querySelector('.chat-title')?.textContent).toBe('Лиса');
    expect(document.querySelector('.chat-subtitle')?.textContent).toBe('в сети');
    act(() => store.setState({ typingUsers: { peer: true } }));
    expect(document.querySelector('.chat-subtitle')?.textContent).toBe('печатает...');
    expect(document.querySelector('.typing-indicator')).not.toBeNull();
    fireEvent.click(screen.getByTitle('Жужжалка (разбудить контакта)'));
    await act(() => settle(10));
    expect(bridge.callsOf('send_nudge')).toEqual([{ recipientPk: 'peer' }]);
    expect(document.body.classList.contains('nudge-shake')).toBe(true);
  });

  it('opens the contact profile from the header button and the avatar, and keeps it when the contact leaves the list', () => {
    const views: ShellViews = {
      pages: {},
      contactProfile: ({ contact: shown, onClose }) => (
        <button type="button" onClick={onClose}>
          PROFILE OF {shown.nickname}
        </button>
      ),
    };
    act(() => store.setState({ contacts: [contact('peer', { nickname: 'Лиса' })] }));
    show(chat(1, { peer_key: 'peer' }));
    render(
      <StoreProvider store={store}>
        <ViewsProvider views={views}>
          <ChatView />
        </ViewsProvider>
      </StoreProvider>,
    );
    fireEvent.click(screen.getByTitle('Профиль'));
    act(() => store.setState({ contacts: [] }));
    fireEvent.click(screen.getByText('PROFILE OF Лиса'));
    expect(screen.queryByText('PROFILE OF Лиса')).toBeNull();
    expect(screen.queryByTitle('Профиль')).toBeNull();
    act(() => store.setState({ contacts: [contact('peer', { nickname: 'Лиса' })] }));
    fireEvent.click(document.querySelector('.chat-header-avatar') as Element);
    expect(screen.getByText('PROFILE OF Лиса')).toBeTruthy();
    cleanup();
    mount(chat(2, { chat_type: 'group', peer_key: null, group_id: 'g' }));
    expect(screen.queryByTitle('Профиль')).toBeNull();
  });
});

describe('a chat with a blocked contact', () => {
  const views: ShellViews = {
    pages: {},
    contactProfile: ({ contact: shown }) => <div>PROFILE OF {shown.nickname}</div>,
  };

  function mountBlocked() {
    act(() => store.setState({ contacts: [], blockedContacts: [contact('peer', { nickname: 'Волк', is_blocked: true })] }));
    show(chat(1, { peer_key: 'peer' }));
    render(
      <StoreProvider store={store}>
        <ViewsProvider views={views}>
          <ChatView />
        </ViewsProvider>
      </StoreProvider>,
    );
  }

  it('sends nothing on Enter, keeps the text and says why', async () => {
    mountBlocked();
    type('ты тут?');
    fireEvent.keyDown(composer(), { key: 'Enter' });
    await act(() => settle(20));
    expect(bridge.callsOf('send_message')).toEqual([]);
    expect(composer().value).toBe('ты тут?');
    expect(screen.getByRole('alert').textContent).toContain('контакт заблокирован');
  });

  it('keeps the name and the profile, where the contact is unblocked', () => {
    mountBlocked();
    expect(document.querySelector('.chat-title')?.textContent).toBe('Волк');
    fireEvent.click(screen.getByTitle('Профиль'));
    expect(screen.getByText('PROFILE OF Волк')).toBeTruthy();
  });
});

describe('stickers in the composer', () => {
  const withPicker = (open: Chat) => {
    show(open);
    const views = {
      pages: {},
      stickerPicker: ({ onChoose }: { onChoose(sticker: ServerSticker): void }) => (
        <button type="button" onClick={() => onChoose(sticker('st-1', 1))}>
          PICK
        </button>
      ),
    };
    render(
      <StoreProvider store={store}>
        <ViewsProvider views={views}>
          <ChatView />
        </ViewsProvider>
      </StoreProvider>,
    );
  };

  it('sends the chosen sticker to the peer, reloads the chat and closes the picker', async () => {
    bridge.answer('send_sticker', 5);
    withPicker(chat(1, { peer_key: 'peer' }));
    fireEvent.click(screen.getByTitle('Стикеры'));
    const loadsBefore = bridge.callsOf('get_messages').length;
    fireEvent.click(screen.getByText('PICK'));
    await act(async () => settle(30));
    expect(bridge.callsOf('send_sticker')).toEqual([
      { recipientPk: 'peer', stickerId: 'st-1', stickerUrl: 'https://store.example/st-1.png' },
    ]);
    expect(bridge.callsOf('get_messages').length).toBe(loadsBefore + 1);
    expect(screen.queryByText('PICK')).toBeNull();
  });

  it('offers no stickers in a group chat', () => {
    withPicker(chat(2, { chat_type: 'group', group_id: 'g', group_name: 'Совет', peer_key: null }));
    expect(screen.queryByTitle('Стикеры')).toBeNull();
  });
});
