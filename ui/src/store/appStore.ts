import type { StateCreator } from 'zustand';
import { createStore, type StoreApi } from 'zustand/vanilla';
import { createChatSlice } from './chatSlice';
import { createMessageSlice } from './messageSlice';
import { createPeopleSlice } from './peopleSlice';
import type { AppState, CoreState } from './types';
import { createUiSlice } from './uiSlice';

export type AppStore = StoreApi<AppState>;

// A part of the store that a feature folder owns. The folder exports it and
// features.ts lists it, so the store never imports a feature.
export type AppSlice<T extends object = object> = StateCreator<AppState, [], [], T>;

// One store per window: App makes it when the page mounts and keeps it for the
// page's life.
export function createAppStore(featureSlices: readonly AppSlice[] = []): AppStore {
  return createStore<AppState>()((...a) => {
    const core: CoreState = {
      ...createPeopleSlice(...a),
      ...createChatSlice(...a),
      ...createMessageSlice(...a),
      ...createUiSlice(...a),
    };
    // Each feature slice brings the members its folder declared on AppState.
    return Object.assign(core, ...featureSlices.map((slice) => slice(...a))) as AppState;
  });
}
