// The feature folders of this build, wired in here and nowhere else: the views
// each of them hands the shell and the slices each adds to a window's store.
// The shell and the views that place others know only the slots
// (viewSlots/shellViews.ts), the store only the slice type (AppSlice).
// Each page and the chat view load on demand, as chunks of their own.
import type { AppSlice } from './store/appStore';
import { lazyView } from './viewSlots/lazyView';
import type { ShellViews } from './viewSlots/shellViews';

export function buildShellViews(): ShellViews {
  return {
    pages: {
      onboarding: lazyView(() => import('./onboarding/OnboardingPage').then((module) => module.OnboardingPage)),
      main: lazyView(() => import('./layout/MainLayout').then((module) => module.MainLayout)),
      settings: lazyView(() => import('./settings/SettingsPage').then((module) => module.SettingsPage)),
    },
    // The pane of the main page's open chat and the whole of a chat pop-out.
    chatView: lazyView(() => import('./chat/ChatView').then((module) => module.ChatView)),
    fileTransferWindow: lazyView(() => import('./transfers/FileTransferWindow').then((module) => module.FileTransferWindow)),
  };
}

// None of the feature folders of this build keeps state of its own yet.
export const featureSlices: readonly AppSlice[] = [];
