// The public channels of the signed-in user as the service lists them, the open
// channel and its posts. Answers that come back after a newer request of the
// same kind (fast typing in the search box, a channel left meanwhile) are dropped.
import * as native from '../native/commands';
import type { Channel, ChannelPost } from '../native/records';
import type { AppSlice } from '../store/appStore';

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
}

declare module '../store/types' {
  interface AppState extends ChannelSlice {}
}

const ignore = () => {};

export const createChannelSlice: AppSlice<ChannelSlice> = (set, get, api) => {
  let listingSequence = 0;
  let postsSequence = 0;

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
      const sequence = ++listingSequence;
      try {
        const channels = await native.serverGetChannels(subscribedOnly, search);
        if (sequence === listingSequence) set({ channels });
      } catch {
        // The list keeps what it showed.
      }
    },

    setActiveChannel: (channel) => {
      postsSequence += 1;
      set({
        activeChannel: channel,
        channelPosts: [],
        ...(channel ? { activeChat: null, activeTabId: null, messages: [], decryptedMessages: {}, reactions: {} } : {}),
      });
      if (channel) get().loadChannelPosts(channel.id).catch(ignore);
    },

    loadChannelPosts: async (channelId, offset = 0) => {
      const sequence = ++postsSequence;
      let posts: ChannelPost[];
      try {
        posts = await native.serverGetChannelPosts(channelId, offset);
      } catch {
        return;
      }
      if (sequence !== postsSequence || get().activeChannel?.id !== channelId) return;
      set((state) => ({ channelPosts: offset === 0 ? posts : [...state.channelPosts, ...posts] }));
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
      if (get().activeChannel?.id === channelId) set((state) => ({ channelPosts: [post, ...state.channelPosts] }));
    },

    deleteChannelPost: async (channelId, postId) => {
      await native.serverDeleteChannelPost(channelId, postId);
      set((state) => ({ channelPosts: state.channelPosts.filter((post) => post.id !== postId) }));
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
  };
};
