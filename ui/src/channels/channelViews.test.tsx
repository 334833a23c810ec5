import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createAppStore, type AppStore } from '../store/appStore';
import { StoreProvider } from '../store/StoreContext';
import { installFakeBridge, settle, type FakeBridge } from '../test/fakeBridge';
import { channelEventHandlers } from './channelEvents';
import { ChannelList } from './ChannelList';
import { createChannelSlice } from './channelSlice';
import { channel, post } from '../test/channelFixtures';
import { ChannelView, POST_LIMIT } from './ChannelView';
import { CreateChannelDialog } from './CreateChannelDialog';

let bridge: FakeBridge;
let store: AppStore;
const flush = () => act(async () => settle(30));

const subscribed = channel('c1', { name: 'лесные вести', is_subscribed: true, subscriber_count: 3 });
const owned = channel('c2', { name: 'Мой блог', is_owner: true });
const other = channel('c3', { name: 'Чужой' });

function mount(view: React.ReactNode) {
  render(<StoreProvider store={store}>{view}</StoreProvider>);
}

beforeEach(() => {
  bridge = installFakeBridge()
    .answer('server_get_channels', [subscribed, owned, other])
    .answer('server_get_channel_posts', [post('p1')])
    .answer('get_contacts', []);
  store = createAppStore([createChannelSlice]);
  store.setState({ identity: { nickname: 'Я', public_key: 'me', has_identity: true } });
});

afterEach(cleanup);

describe('ChannelList', () => {
  it('shows mine under "Мои", all under "Все", and filters by name whatever the case', async () => {
    mount(<ChannelList onCreateChannel={() => {}} onNavigate={() => {}} />);
    await flush();
    expect(screen.getByText('Мои (2)')).toBeTruthy();
    const names = () => [...document.querySelectorAll('.channel-row-name')].map((row) => row.textContent);
    expect(names()).toEqual(['лесные вести', 'Мой блог']);
    fireEvent.click(screen.getByText('Все'));
    expect(names()).toEqual(['лесные вести', 'Мой блог', 'Чужой']);
    fireEvent.change(screen.getByPlaceholderText('Поиск каналов...'), { target: { value: 'ЛЕС' } });
    await flush();
    expect(names()).toEqual(['лесные вести']);
    expect(bridge.callsOf('server_get_channels').map((call) => call.search)).toEqual(['', 'ЛЕС']);
  });

  it('says so when nothing is subscribed', async () => {
    bridge.answer('server_get_channels', [other]);
    mount(<ChannelList onCreateChannel={() => {}} onNavigate={() => {}} />);
    await flush();
    expect(screen.getByText('Нет подписок. Нажмите «Все» чтобы найти каналы.')).toBeTruthy();
  });

  it('opens a channel with a click and tells the layout', async () => {
    const onNavigate = vi.fn();
    mount(<ChannelList onCreateChannel={() => {}} onNavigate={onNavigate} />);
    await flush();
    fireEvent.click(screen.getByText('Мой блог'));
    expect(store.getState().activeChannel?.id).toBe('c2');
    expect(onNavigate).toHaveBeenCalledOnce();
  });

  it('offers "Отписаться" for a subscription and deletion, after a question, for an owned channel', async () => {
    bridge.answer('server_delete_channel', null);
    mount(<ChannelList onCreateChannel={() => {}} onNavigate={() => {}} />);
    await flush();
    fireEvent.contextMenu(screen.getByText('лесные вести'));
    expect(screen.getByText('Отписаться')).toBeTruthy();
    expect(screen.queryByText('Удалить канал')).toBeNull();
    fireEvent.contextMenu(screen.getByText('Мой блог'));
    fireEvent.click(screen.getByText('Удалить канал'));
    expect(screen.getByText('Удалить канал «\u2068Мой блог\u2069»?')).toBeTruthy();
    fireEvent.click(screen.getByText('Подтвердить'));
    await flush();
    expect(bridge.callsOf('server_delete_channel')).toEqual([{ channelId: 'c2' }]);
  });
});

describe('CreateChannelDialog', () => {
  it('refuses a blank name and creates with the trimmed one, then opens the channel', async () => {
    const created = channel('c9', { name: 'Новый', is_owner: true });
    bridge.answer('server_create_channel', created);
    const onClose = vi.fn();
    mount(<CreateChannelDialog onClose={onClose} />);
    const name = screen.getByPlaceholderText('Название канала');
    fireEvent.change(name, { target: { value: '   ' } });
    fireEvent.click(screen.getByText('Создать'));
    expect(screen.getByText('Введите название')).toBeTruthy();
    expect(bridge.callsOf('server_create_channel')).toEqual([]);
    fireEvent.change(name, { target: { value: '  Новый ' } });
    fireEvent.keyDown(name, { key: 'Enter' });
    await flush();
    expect(bridge.callsOf('server_create_channel')).toEqual([{ name: 'Новый', description: '', avatarUrl: '' }]);
    expect(store.getState().activeChannel?.id).toBe('c9');
    expect(onClose).toHaveBeenCalledOnce();
  });

  it('shows the native error and stays open', async () => {
    bridge.fail('server_create_channel', 'Not connected to server');
    const onClose = vi.fn();
    mount(<CreateChannelDialog onClose={onClose} />);
    fireEvent.change(screen.getByPlaceholderText('Название канала'), { target: { value: 'Канал' } });
    fireEvent.click(screen.getByText('Создать'));
    await flush();
    expect(screen.getByText('Not connected to server')).toBeTruthy();
    expect(onClose).not.toHaveBeenCalled();
  });
});

describe('ChannelView', () => {
  const open = async (shown: ReturnType<typeof channel>) => {
    act(() => store.getState().setActiveChannel(shown));
    mount(<ChannelView />);
    await flush();
  };

  it('asks for the posts once when a channel is opened from the list', async () => {
    mount(
      <>
        <ChannelList onCreateChannel={() => {}} onNavigate={() => {}} />
        <ChannelView />
      </>,
    );
    await flush();
    fireEvent.click(screen.getByText('Мой блог'));
    await flush();
    expect(screen.getByText('запись p1')).toBeTruthy();
    expect(bridge.callsOf('server_get_channel_posts')).toEqual([{ channelId: 'c2', offset: 0 }]);
  });

  it('shows a live post and the count the service sends while the channel is open', async () => {
    await open(owned);
    const live = channelEventHandlers(store);
    act(() => {
      live['channel-post']?.(post('p5', { channel_id: 'c2', content: 'новая запись' }));
      live['channel-subscribers']?.({ channel_id: 'c2', subscriber_count: 1 });
    });
    expect(screen.getByText('новая запись')).toBeTruthy();
    expect(screen.getByText('1 подписчик')).toBeTruthy();
  });

  it('gives a visitor the subscription and nothing of the owner', async () => {
    bridge.answer('server_subscribe_channel', null);
    await open(other);
    expect(screen.getByText('запись p1')).toBeTruthy();
    expect(screen.queryByText('⚙ Настройки')).toBeNull();
    expect(document.querySelector('.channel-composer')).toBeNull();
    fireEvent.click(screen.getByText('Подписаться'));
    await flush();
    expect(screen.getByText('Отписаться')).toBeTruthy();
    expect(screen.getByText('1 подписчик')).toBeTruthy();
  });

  it('publishes the owner’s trimmed text first in the list, and keeps the text when it fails', async () => {
    bridge.answer('server_post_channel', post('p2', { content: 'свежая' }));
    await open(owned);
    const area = screen.getByPlaceholderText(/Написать запись/);
    fireEvent.change(area, { target: { value: ' \n ' } });
    expect((screen.getByText('Опубликовать') as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(area, { target: { value: '  свежая ' } });
    fireEvent.keyDown(area, { key: 'Enter' });
    await flush();
    expect(bridge.callsOf('server_post_channel')).toEqual([{ channelId: 'c2', content: 'свежая', contentType: 'text' }]);
    expect([...document.querySelectorAll('.channel-post-content')].map((node) => node.textContent)).toEqual([
      'свежая',
      'запись p1',
    ]);
    expect((area as HTMLTextAreaElement).value).toBe('');

    bridge.fail('server_post_channel', 'Post error: too long');
    fireEvent.change(area, { target: { value: 'ещё' } });
    fireEvent.click(screen.getByText('Опубликовать'));
    await flush();
    expect(store.getState().toasts.map((toast) => toast.title)).toEqual(['Ошибка: Post error: too long']);
    expect((area as HTMLTextAreaElement).value).toBe('ещё');
  });

  it('takes at most 4096 code units and shows the counter near the end', async () => {
    await open(owned);
    const area = screen.getByPlaceholderText(/Написать запись/) as HTMLTextAreaElement;
    fireEvent.change(area, { target: { value: 'а'.repeat(3800) } });
    expect(document.querySelector('.channel-counter')).toBeNull();
    fireEvent.change(area, { target: { value: 'а'.repeat(POST_LIMIT) } });
    expect(document.querySelector('.channel-counter.full')?.textContent).toBe('4096 / 4096');
    fireEvent.change(area, { target: { value: 'а'.repeat(POST_LIMIT + 1) } });
    expect(area.value.length).toBe(POST_LIMIT);
  });

  it('renames the channel with trimmed fields and deletes it after the question', async () => {
    bridge.answer('server_patch_channel', { ...owned, name: 'Другое имя' }).answer('server_delete_channel', null);
    await open(owned);
    fireEvent.click(screen.getByText('⚙ Настройки'));
    const dialog = screen.getByRole('dialog', { name: 'Настройки канала' });
    fireEvent.change(dialog.querySelector('input') as Element, { target: { value: '  Другое имя ' } });
    fireEvent.click(screen.getByText('Сохранить'));
    await flush();
    expect(bridge.callsOf('server_patch_channel')).toEqual([{ channelId: 'c2', name: 'Другое имя', description: '' }]);
    expect(document.querySelector('.channel-header-name')?.textContent).toBe('Другое имя');
    fireEvent.click(screen.getByText('Удалить'));
    expect(screen.getByText('Все записи будут удалены безвозвратно.')).toBeTruthy();
    fireEvent.click(screen.getAllByText('Удалить').at(-1) as Element);
    await flush();
    expect(store.getState().activeChannel).toBeNull();
    expect(document.querySelector('.channel-view')).toBeNull();
  });
});
