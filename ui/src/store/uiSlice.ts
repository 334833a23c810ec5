import type { StateCreator } from 'zustand';
import type { AppState, UiSlice } from './types';

export const createUiSlice: StateCreator<AppState, [], [], UiSlice> = (set) => {
  // Toast ids count per window from 1.
  let lastToastId = 0;
  return {
    page: 'onboarding',
    sidebarSearch: '',
    toasts: [],
    serverConnected: false,
    setPage: (page) => set({ page }),
    setSidebarSearch: (text) => set({ sidebarSearch: text }),
    addToast: (toast) => {
      lastToastId += 1;
      const id = lastToastId;
      set((state) => ({ toasts: [...state.toasts, { ...toast, id }] }));
    },
    removeToast: (id) =>
      set((state) =>
        state.toasts.some((toast) => toast.id === id) ? { toasts: state.toasts.filter((toast) => toast.id !== id) } : state,
      ),
    setServerConnected: (connected) => set({ serverConnected: connected }),
  };
};
