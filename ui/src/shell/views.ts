// The views that the shell places. Each later view registers here as it lands;
// until then its slot stays empty, and navigating to its page keeps the
// current page.
import type { ComponentType } from 'react';
import { MainLayout } from '../layout/MainLayout';
import type { Contact } from '../native/records';
import { OnboardingPage } from '../onboarding/OnboardingPage';
import type { Page } from '../store/types';
import type { IncomingCall } from './eventWiring';

export interface ShellViews {
  pages: Partial<Record<Page, ComponentType>>;
  // The chat shown by a pop-out window.
  chatView?: ComponentType;
  callOverlay?: ComponentType<{ call: IncomingCall; onClose(): void }>;
  hotkeyHelp?: ComponentType<{ onClose(): void }>;
  globalSearch?: ComponentType<{ onClose(): void }>;
  // The main layout's content and the sidebar's dialogs; each part is shown, and
  // the button that opens it offered, once its view is here.
  chatTabBar?: ComponentType;
  supportPane?: ComponentType<{ visible: boolean; onUnreadReply(): void }>;
  createGroupDialog?: ComponentType<{ onClose(): void }>;
  channelList?: ComponentType<{ onCreateChannel(): void; onNavigate(): void }>;
  createChannelDialog?: ComponentType<{ onClose(): void }>;
  contactMenu?: ComponentType<ContactMenuProps>;
  contactProfile?: ComponentType<{ contact: Contact; onClose(): void }>;
  fileTransferWindow?: ComponentType<{ onClose(): void }>;
}

export interface ContactMenuProps {
  contact: Contact;
  x: number;
  y: number;
  onClose(): void;
  onOpenChat(): void;
  onViewProfile(): void;
  onToggleFavorite(): void;
  onDelete(): void;
}

export const shellViews: ShellViews = {
  pages: {
    onboarding: OnboardingPage,
    main: MainLayout,
  },
};
