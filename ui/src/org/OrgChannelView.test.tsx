import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { createAppStore, type AppStore } from '../store/appStore';
import { StoreProvider } from '../store/StoreContext';
import { installFakeBridge, settle, type FakeBridge } from '../test/fakeBridge';
import { org, orgChannel, orgMember, orgMessage } from '../test/orgFixtures';
import { OrgChannelView } from './OrgChannelView';
import { createOrgSlice } from './orgSlice';
import { createTaskSlice } from './taskSlice';

let bridge: FakeBridge;
let store: AppStore;

beforeEach(() => {
  localStorage.clear();
  bridge = installFakeBridge()
    .answer('server_get_org_teams', [])
    .answer('server_list_org_members', [orgMember('peer-key', 'Лиса'), orgMember('p2', 'Лось', { role: 'admin' })])
    .answer('server_get_org_messages', [
      orgMessage('m2', { content: 'кофе в два', is_deleted: true }),
      orgMessage('m1', { content: 'Кофе в полдень' }),
    ])
    .answer('server_get_pinned_org_message', null)
    .answer('server_get_active_meeting', null)
    .answer('server_send_org_typing', null)
    .answer('server_send_org_message', orgMessage('m3', { content: 'sent' }));
  store = createAppStore([createOrgSlice, createTaskSlice]);
});

afterEach(cleanup);

async function showChannel(type = 'text') {
  render(
    <StoreProvider store={store}>
      <OrgChannelView />
    </StoreProvider>,
  );
  await act(async () => {
    store.getState().setActiveOrg(org('o1'));
    store.getState().setActiveOrgChannel(orgChannel('c1', { type }));
    await settle(20);
  });
}

const composer = () => screen.getByPlaceholderText('Сообщение в #channel-c1') as HTMLTextAreaElement;

function typeText(text: string) {
  const field = composer();
  fireEvent.change(field, { target: { value: text, selectionStart: text.length, selectionEnd: text.length } });
}

describe('the organisation channel view', () => {
  it('sends on Enter while the mention list is open, without picking a mention', async () => {
    await showChannel();
    typeText('привет @Ло');
    expect(screen.getByText('@Лось').parentElement?.textContent).toBe('@ЛосьАдминистратор');
    await act(async () => {
      fireEvent.keyDown(composer(), { key: 'Enter' });
      await settle();
    });
    expect(bridge.callsOf('server_send_org_message')).toEqual([
      { orgId: 'o1', channelId: 'c1', content: 'привет @Ло', contentType: 'text' },
    ]);
  });

  it('opens the poll dialog prefilled from a /poll line', async () => {
    await showChannel();
    // The slash word is typed before the rest: the caret stays within it.
    typeText(' Итоги? | Да | Нет');
    fireEvent.change(composer(), { target: { value: '/poll Итоги? | Да | Нет', selectionStart: 5, selectionEnd: 5 } });
    expect(screen.getByText('/poll — Опрос')).toBeTruthy();
    await act(async () => {
      fireEvent.keyDown(composer(), { key: 'Enter' });
      await settle();
    });
    expect((screen.getByPlaceholderText('Вопрос опроса') as HTMLInputElement).value).toBe('Итоги?');
    expect((screen.getByPlaceholderText('Вариант 1') as HTMLInputElement).value).toBe('Да');
    expect((screen.getByPlaceholderText('Вариант 2') as HTMLInputElement).value).toBe('Нет');
    expect(composer().value).toBe('');
  });

  it('posts a typed-out /poll line as the poll, and opens the dialog for one it would refuse', async () => {
    await showChannel();
    typeText('/poll Итоги? | Да | Нет');
    await act(async () => {
      fireEvent.keyDown(composer(), { key: 'Enter' });
      await settle();
    });
    expect(bridge.callsOf('server_send_org_message')).toEqual([
      { orgId: 'o1', channelId: 'c1', content: '[poll:Итоги?|Да|Нет]', contentType: 'text' },
    ]);
    expect(composer().value).toBe('');

    typeText('/poll Итоги?');
    await act(async () => {
      fireEvent.keyDown(composer(), { key: 'Enter' });
      await settle();
    });
    expect(bridge.callsOf('server_send_org_message')).toHaveLength(1);
    expect((screen.getByPlaceholderText('Вопрос опроса') as HTMLInputElement).value).toBe('Итоги?');
    expect(composer().value).toBe('');
  });

  it('searches without the deleted messages and counts the matches', async () => {
    await showChannel();
    fireEvent.click(screen.getByTitle('Поиск в канале'));
    fireEvent.change(screen.getByPlaceholderText('Поиск по сообщениям...'), { target: { value: ' КОФЕ ' } });
    expect(screen.getByText('1 совп.')).toBeTruthy();
    expect(screen.queryByText('Сообщение удалено')).toBeNull();
  });

  it('opens a channel of type "tasks" on its board and keeps the marks per channel', async () => {
    bridge.answer('server_list_org_tasks', []);
    localStorage.setItem('channel_muted_c1', '1');
    await showChannel('tasks');
    expect(screen.getByRole('tab', { name: 'Задачи' }).getAttribute('aria-selected')).toBe('true');
    expect(screen.getByTitle('Канал заглушён — нажми для включения')).toBeTruthy();
    fireEvent.click(screen.getByTitle('Канал заглушён — нажми для включения'));
    expect(localStorage.getItem('channel_muted_c1')).toBeNull();
    fireEvent.click(screen.getByTitle('Сделать приоритетным'));
    expect(localStorage.getItem('channel_priority_c1')).toBe('1');
  });

  it('ends the typing signal in the channel it began in when the channel changes', async () => {
    await showChannel();
    typeText('пишу');
    await act(async () => {
      store.getState().setActiveOrgChannel(orgChannel('c2'));
      await settle();
    });
    expect(bridge.callsOf('server_send_org_typing')).toEqual([
      { orgId: 'o1', channelId: 'c1', isTyping: true, nickname: '' },
      { orgId: 'o1', channelId: 'c1', isTyping: false, nickname: '' },
    ]);
  });
});

describe('a message with a thread', () => {
  it.each([
    [1, '💬 1 ответ'],
    [3, '💬 3 ответа'],
    [12, '💬 12 ответов'],
    [21, '💬 21 ответ'],
    [25, '💬 25 ответов'],
  ])('shows its %s replies and opens the thread', async (replies, shown) => {
    bridge
      .answer('server_get_org_messages', [orgMessage('m1', { reply_count: replies }), orgMessage('m0')])
      .answer('server_get_org_thread', [orgMessage('r1', { thread_id: 'm1' })]);
    await showChannel();
    const signs = [...document.querySelectorAll('.org-thread-count')];
    expect(signs.map((sign) => sign.textContent)).toEqual([shown]);
    await act(async () => {
      fireEvent.click(signs[0]);
      await settle(20);
    });
    expect(store.getState().activeThread?.id).toBe('m1');
    expect(bridge.callsOf('server_get_org_thread')).toEqual([
      { orgId: 'o1', channelId: 'c1', messageId: 'm1', limit: 100, offset: 0 },
    ]);
  });

  it('shows no sign for a deleted message or a count that is no count', async () => {
    bridge.answer('server_get_org_messages', [
      orgMessage('m2', { reply_count: 2, is_deleted: true }),
      orgMessage('m1', { reply_count: -1 as number }),
    ]);
    await showChannel();
    expect(document.querySelectorAll('.org-thread-count')).toHaveLength(0);
  });
});
