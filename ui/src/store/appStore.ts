import { createStore, type StoreApi } from 'zustand/vanilla';
import { createChatSlice } from './chatSlice';
import { createMessageSlice } from './messageSlice';
import { createPeopleSlice } from './peopleSlice';
import type { AppState } from './types';
import { createUiSlice } from './uiSlice';

export type AppStore = StoreApi<AppState>;

// One store per window: App makes it when the page mounts and keeps it for the
// page's life.
export function createAppStore(): AppStore {
  return createStore<AppState>()((...a) => ({
    ...createPeopleSlice(...a),
    ...createChatSlice(...a),
    ...createMessageSlice(...a),
    ...createUiSlice(...a),
  }));
}
