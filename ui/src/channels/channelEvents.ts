// The public channels' native events, handed to the live updates of the channel slice.
import type { EventHandlers } from '../native/events';
import type { AppStore } from '../store/appStore';

export function channelEventHandlers(store: AppStore): EventHandlers {
  const state = () => store.getState();
  return {
    'channel-post': (post) => state().onWsChannelPost(post),
    'channel-subscribers': (update) => state().onWsChannelSubscribers(update),
  };
}
