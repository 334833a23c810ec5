// The feature folders of this build, wired in here and nowhere else: the views
// each of them hands the shell. The shell and the views that place others know
// only the slots (viewSlots/shellViews.ts).
import { ChatView } from './chat/ChatView';
import { MainLayout } from './layout/MainLayout';
import { OnboardingPage } from './onboarding/OnboardingPage';
import type { ShellViews } from './viewSlots/shellViews';

export function buildShellViews(): ShellViews {
  return {
    pages: {
      onboarding: OnboardingPage,
      main: MainLayout,
    },
    // The pane of the main page's open chat and the whole of a chat pop-out.
    chatView: ChatView,
  };
}
