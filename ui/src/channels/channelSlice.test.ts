import { beforeEach, describe, expect, it } from 'vitest';
import { createAppStore, type AppStore } from '../store/appStore';
import { deferred, installFakeBridge, settle, type FakeBridge } from '../test/fakeBridge';
import { chat } from '../test/fixtures';
import { channelEventHandlers } from './channelEvents';
import { createChannelSlice } from './channelSlice';
import { channel, post } from '../test/channelFixtures';

let bridge: FakeBridge;
let store: AppStore;
const state = () => store.getState();

beforeEach(() => {
  bridge = installFakeBridge().answer('get_contacts', []).answer('get_messages', []).answer('get_reactions', []);
  store = createAppStore([createChannelSlice]);
});

describe('the channel slice', () => {
  it('keeps the answer of the newest search when an older one comes back last', async () => {
    const first = deferred<unknown>();
    const second = deferred<unknown>();
    bridge.answer('server_get_channels', ({ search }: { search: string }) => (search === 'л' ? first.promise : second.promise));
    const older = state().loadChannels(false, 'л');
    const newer = state().loadChannels(false, 'ле');
    second.resolve([channel('new')]);
    await newer;
    first.resolve([channel('old')]);
    await older;
    expect(state().channels.map((c) => c.id)).toEqual(['new']);
    expect(bridge.callsOf('server_get_channels')).toEqual([
      { subscribedOnly: false, search: 'л' },
      { subscribedOnly: false, search: 'ле' },
    ]);
  });

  it('drops the posts of a channel left before they arrived', async () => {
    const late = deferred<unknown>();
    bridge.answer('server_get_channel_posts', ({ channelId }: { channelId: string }) =>
      channelId === 'c1' ? late.promise : [post('p2', { channel_id: 'c2' })],
    );
    state().setActiveChannel(channel('c1'));
    state().setActiveChannel(channel('c2'));
    await settle();
    late.resolve([post('p1')]);
    await settle();
    expect(state().channelPosts.map((p) => p.id)).toEqual(['p2']);
  });

  it('appends the posts of a later page and puts a published post first', async () => {
    bridge
      .answer('server_get_channel_posts', ({ offset }: { offset: number }) => (offset === 0 ? [post('p1')] : [post('p0')]))
      .answer('server_post_channel', post('p9'));
    state().setActiveChannel(channel('c1'));
    await settle();
    await state().loadChannelPosts('c1', 20);
    await state().postToChannel('c1', 'новое');
    expect(state().channelPosts.map((p) => p.id)).toEqual(['p9', 'p1', 'p0']);
    expect(bridge.callsOf('server_post_channel')).toEqual([{ channelId: 'c1', content: 'новое', contentType: 'text' }]);
  });

  it('counts a subscription in the list and the open channel, never below zero', async () => {
    bridge
      .answer('server_subscribe_channel', null)
      .answer('server_unsubscribe_channel', null)
      .answer('server_get_channel_posts', []);
    store.setState({ channels: [channel('c1'), channel('c2')] });
    state().setActiveChannel(channel('c1'));
    await state().subscribeChannel('c1');
    expect(state().channels[0]).toMatchObject({ is_subscribed: true, subscriber_count: 1 });
    expect(state().activeChannel).toMatchObject({ is_subscribed: true, subscriber_count: 1 });
    await state().unsubscribeChannel('c1');
    await state().unsubscribeChannel('c2');
    expect(state().channels.map((c) => c.subscriber_count)).toEqual([0, 0]);
  });

  it('leaves the state as it was when the service refuses a subscription', async () => {
    bridge.fail('server_subscribe_channel', 'Subscribe error: nope');
    store.setState({ channels: [channel('c1')] });
    await expect(state().subscribeChannel('c1')).rejects.toBe('Subscribe error: nope');
    expect(state().channels[0]).toMatchObject({ is_subscribed: false, subscriber_count: 0 });
  });

  it('closes the open channel when a chat opens, and the chat when a channel opens', async () => {
    bridge.answer('server_get_channel_posts', [post('p1')]);
    state().setActiveChat(chat(3));
    state().setActiveChannel(channel('c1'));
    expect(state().activeChat).toBeNull();
    await settle();
    state().setActiveChat(chat(4));
    expect(state().activeChannel).toBeNull();
    expect(state().channelPosts).toEqual([]);
  });

  it('deleting the open channel closes it', async () => {
    bridge.answer('server_delete_channel', null).answer('server_get_channel_posts', []);
    store.setState({ channels: [channel('c1'), channel('c2')] });
    state().setActiveChannel(channel('c1'));
    await state().deleteChannel('c1');
    expect(state().channels.map((c) => c.id)).toEqual(['c2']);
    expect(state().activeChannel).toBeNull();
  });
});

describe('live posts and subscriber counts', () => {
  const deliver = (event: 'channel-post' | 'channel-subscribers', payload: unknown) =>
    (channelEventHandlers(store)[event] as (p: unknown) => void)(payload);

  it('puts a live post of the open channel first, once, and ignores those of other channels', async () => {
    bridge.answer('server_get_channel_posts', [post('p1')]);
    state().setActiveChannel(channel('c1'));
    await settle();
    deliver('channel-post', post('p2'));
    deliver('channel-post', post('p2'));
    deliver('channel-post', post('x1', { channel_id: 'c2' }));
    expect(state().channelPosts.map((p) => p.id)).toEqual(['p2', 'p1']);
  });

  it('keeps a live post that came while the posts were loading', async () => {
    const answer = deferred<unknown>();
    bridge.answer('server_get_channel_posts', () => answer.promise);
    state().setActiveChannel(channel('c1'));
    await settle();
    deliver('channel-post', post('p2'));
    answer.resolve([post('p1')]);
    await settle();
    expect(state().channelPosts.map((p) => p.id)).toEqual(['p2', 'p1']);
  });

  it('sets the count of the channel in the list and in the header, and refuses a count that is no count', async () => {
    bridge.answer('server_get_channels', [channel('c1', { is_owner: true }), channel('c2')]);
    await state().loadChannels();
    state().setActiveChannel(state().channels[0]);
    const counts = () => [state().channels.map((c) => c.subscriber_count), state().activeChannel?.subscriber_count];
    for (const refused of [-1, 1.5, '3', null]) deliver('channel-subscribers', { channel_id: 'c1', subscriber_count: refused });
    expect(counts()).toEqual([[0, 0], 0]);
    deliver('channel-subscribers', { channel_id: 'c1', subscriber_count: 1 });
    expect(counts()).toEqual([[1, 0], 1]);
  });
});
