// The feature folders of this build, wired in here and nowhere else: the views
// each of them hands the shell and the slices each adds to a window's store.
// The shell and the views that place others know only the slots
// (viewSlots/shellViews.ts), the store only the slice type (AppSlice).
import { ChatView } from './chat/ChatView';
import { CreateGroupDialog } from './groups/CreateGroupDialog';
import { MainLayout } from './layout/MainLayout';
import { OnboardingPage } from './onboarding/OnboardingPage';
import { ContactMenu } from './profile/ContactMenu';
import { ContactProfile } from './profile/ContactProfile';
import { GlobalSearch } from './search/GlobalSearch';
import { HotkeyHelp } from './search/HotkeyHelp';
import type { AppSlice } from './store/appStore';
import { ChatTabBar } from './tabs/ChatTabBar';
import type { ShellViews } from './viewSlots/shellViews';

export function buildShellViews(): ShellViews {
  return {
    pages: {
      onboarding: OnboardingPage,
      main: MainLayout,
    },
    // The pane of the main page's open chat and the whole of a chat pop-out.
    chatView: ChatView,
    chatTabBar: ChatTabBar,
    globalSearch: GlobalSearch,
    hotkeyHelp: HotkeyHelp,
    contactMenu: ContactMenu,
    contactProfile: ContactProfile,
    createGroupDialog: CreateGroupDialog,
  };
}

// None of the feature folders of this build keeps state of its own yet.
export const featureSlices: readonly AppSlice[] = [];
