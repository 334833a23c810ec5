// The views that the shell places. Each later view registers here as it lands;
// until then its slot stays empty, and navigating to its page keeps the
// current page.
import type { ComponentType } from 'react';
import type { Page } from '../store/types';
import type { IncomingCall } from './eventWiring';

export interface ShellViews {
  pages: Partial<Record<Page, ComponentType>>;
  // The chat shown by a pop-out window.
  chatView?: ComponentType;
  callOverlay?: ComponentType<{ call: IncomingCall; onClose(): void }>;
  hotkeyHelp?: ComponentType<{ onClose(): void }>;
  globalSearch?: ComponentType<{ onClose(): void }>;
}

export const shellViews: ShellViews = {
  pages: {},
};
