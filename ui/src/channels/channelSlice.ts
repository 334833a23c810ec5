// The public channels of the signed-in user as the service lists them, the open
// channel and its posts, and the live posts and subscriber counts the service
// sends. Answers that come back after a newer request of the same kind (fast
// typing in the search box, a channel left meanwhile) are dropped, and a live
// change made while posts were loading is applied again over their answer.
import type { NativeEventMap } from '../native/events';
import * as native from '../native/commands';
import type { Channel, ChannelPost } from '../native/records';
import type { AppSlice } from '../store/appStore';
import { createLoadOrder } from '../store/loadOrder';

export type ChannelSubscribersUpdate = NativeEventMap['channel-subscribers'];

export interface ChannelSlice {
  channels: Channel[];
  activeChannel: Channel | null;
  channelPosts: ChannelPost[];
  loadChannels(subscribedOnly?: boolean, search?: string): Promise<void>;
  setActiveChannel(channel: Channel | null): void;
  loadChannelPosts(channelId: string, offset?: number): Promise<void>;
  subscribeChannel(channelId: string): Promise<void>;
  unsubscribeChannel(channelId: string): Promise<void>;
  createChannel(name: string, description: string, avatarUrl?: string): Promise<Channel>;
  postToChannel(channelId: string, content: string, contentType?: string): Promise<void>;
  deleteChannelPost(channelId: string, postId: string): Promise<void>;
  deleteChannel(channelId: string): Promise<void>;
  patchChannel(channelId: string, change: native.ChannelChange): Promise<void>;
  onWsChannelPost(post: ChannelPost): void;
  onWsChannelSubscribers(update: ChannelSubscribersUpdate): void;
}

declare module '../store/types' {
  interface AppState extends ChannelSlice {}
}

const ignore = () => {};

export const createChannelSlice: AppSlice<ChannelSlice> = (set, get, api) => {
  const listings = createLoadOrder<Channel[]>();
  const postLoads = createLoadOrder<ChannelPost[]>();
  const changePosts = (change: (posts: ChannelPost[]) => ChannelPost[]) => {
    postLoads.change(change);
    set((state) => ({ channelPosts: change(state.channelPosts) }));
  };

  // A channel and a chat are never open together: opening a chat closes the channel.
  api.subscribe((state, previous) => {
    if (state.activeChat && state.activeChat !== previous.activeChat && state.activeChannel)
      set({ activeChannel: null, channelPosts: [] });
  });

  // The channel in the list and the open one, when it is that channel, changed alike.
  const changeChannel = (channelId: string, change: (channel: Channel) => Channel) =>
    set((state) => ({
      channels: state.channels.map((channel) => (channel.id === channelId ? change(channel) : channel)),
      activeChannel: state.activeChannel?.id === channelId ? change(state.activeChannel) : state.activeChannel,
    }));

  return {
    channels: [],
    activeChannel: null,
    channelPosts: [],

    loadChannels: async (subscribedOnly = false, search = '') => {
      const ticket = listings.begin();
      try {
        const channels = listings.settle(ticket, await native.serverGetChannels(subscribedOnly, search));
        if (channels) set({ channels });
      } catch {
        // The list keeps what it showed.
        listings.fail(ticket);
      }
    },

    setActiveChannel: (channel) => {
      postLoads.reset();
      set({
        activeChannel: channel,
        channelPosts: [],
        ...(channel ? { activeChat: null, activeTabId: null, messages: [], decryptedMessages: {}, reactions: {} } : {}),
      });
      if (channel) get().loadChannelPosts(channel.id).catch(ignore);
    },

    loadChannelPosts: async (channelId, offset = 0) => {
      const ticket = postLoads.begin();
      let posts: ChannelPost[];
      try {
        posts = await native.serverGetChannelPosts(channelId, offset);
      } catch {
        postLoads.fail(ticket);
        return;
      }
      if (get().activeChannel?.id !== channelId) return postLoads.fail(ticket);
      // A later page joins what is listed now, the first page replaces it.
      const shown = postLoads.settle(ticket, offset === 0 ? posts : [...get().channelPosts, ...posts]);
      if (shown) set({ channelPosts: shown });
    },

    subscribeChannel: async (channelId) => {
      await native.serverSubscribeChannel(channelId);
      changeChannel(channelId, (channel) => ({
        ...channel,
        is_subscribed: true,
        subscriber_count: channel.subscriber_count + 1,
      }));
    },

    unsubscribeChannel: async (channelId) => {
      await native.serverUnsubscribeChannel(channelId);
      changeChannel(channelId, (channel) => ({
        ...channel,
        is_subscribed: false,
        subscriber_count: Math.max(0, channel.subscriber_count - 1),
      }));
    },

    createChannel: async (name, description, avatarUrl = '') => {
      const channel = await native.serverCreateChannel(name, description, avatarUrl);
      set((state) => ({ channels: [channel, ...state.channels] }));
      return channel;
    },

    postToChannel: async (channelId, content, contentType = 'text') => {
      const post = await native.serverPostChannel(channelId, content, contentType);
      // The service's live copy of the post may have come first.
      if (get().activeChannel?.id === channelId) changePosts((posts) => withPostFirst(posts, post));
    },

    deleteChannelPost: async (channelId, postId) => {
      await native.serverDeleteChannelPost(channelId, postId);
      changePosts((posts) => posts.filter((post) => post.id !== postId));
    },

    deleteChannel: async (channelId) => {
      await native.serverDeleteChannel(channelId);
      set((state) => ({
        channels: state.channels.filter((channel) => channel.id !== channelId),
        ...(state.activeChannel?.id === channelId ? { activeChannel: null, channelPosts: [] } : {}),
      }));
    },

    patchChannel: async (channelId, change) => {
      const changed = await native.serverPatchChannel(channelId, change);
      changeChannel(channelId, () => changed);
    },

    // A post the owner published, for the channel shown.
    onWsChannelPost: (post) => {
      if (typeof post?.id !== 'string' || get().activeChannel?.id !== post.channel_id) return;
      changePosts((posts) => withPostFirst(posts, post));
    },

    // The service's count after somebody else subscribed or left.
    onWsChannelSubscribers: ({ channel_id: channelId, subscriber_count: count }) => {
      if (typeof channelId !== 'string' || !Number.isSafeInteger(count) || count < 0) return;
      changeChannel(channelId, (channel) => ({ ...channel, subscriber_count: count }));
    },
  };
};

// A post put first, unless one with its id is listed already.
const withPostFirst = (posts: readonly ChannelPost[], post: ChannelPost) =>
  posts.some((listed) => listed.id === post.id) ? [...posts] : [post, ...posts];
