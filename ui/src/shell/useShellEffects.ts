// Everything global to a window that App installs on mount and removes on
// teardown, in the order the window needs it.
import { useEffect } from 'react';
import { moveLocalTextsToDatabase } from '../local/movedTexts';
import { shakePage } from '../local/nudgeShake';
import { isWindowVisible } from '../local/visibility';
import { serverStatus } from '../native/commands';
import { announceListening, listenNative, type NativeEventName } from '../native/events';
import { isWindowFocused, notifyChatMessage, notifyDesktopWhenHidden } from '../notify/desktopNotification';
import { playMessageSound, playNudgeSound, playOfflineSound, playOnlineSound } from '../notify/sounds';
import { playIfEnabled } from '../notify/soundsEnabled';
import type { AppStore } from '../store/appStore';
import type { Page } from '../store/types';
import { applyThemeAtStart, followSystemTheme } from '../theme/theme';
import { followViewChoices } from '../theme/viewChoices';
import type { IncomingCall } from '../viewSlots/shellViews';
import { documentTitle } from './documentTitle';
import { createEventHandlers, type EventHandlers, type FeatureEventHandlers } from './eventWiring';
import { hotkeyAction, type HotkeyCommand } from './hotkeys';
import { startIdleTimer } from './idleTimer';
import { repeatWhileVisible } from './repeatWhileVisible';

export const POLL_INTERVAL_MS = 30_000;

const ignore = () => {};

export interface ShellControls {
  store: AppStore;
  popOutChatId: number | null;
  navigate(page: Page): void;
  showIncomingCall(call: IncomingCall): void;
  toggleHelp(): void;
  closeHelp(): void;
  openSearch(): void;
  featureEvents: readonly FeatureEventHandlers[];
}

function runHotkey(command: HotkeyCommand, controls: ShellControls): void {
  const state = controls.store.getState();
  switch (command.kind) {
    case 'open-search':
      return controls.openSearch();
    case 'focus-search':
      return void window.dispatchEvent(new Event('lumora:focus-search'));
    case 'new-chat':
      return void window.dispatchEvent(new Event('lumora:new-chat'));
    case 'escape':
      controls.closeHelp();
      return void window.dispatchEvent(new Event('lumora:escape'));
    case 'toggle-help':
      return controls.toggleHelp();
    case 'switch-tab':
      return state.switchTab(command.chatId);
    case 'close-tab':
      if (command.chatId !== null) state.closeTab(command.chatId);
      return;
    case 'reopen-tab':
      return state.reopenLastClosedTab();
  }
}

function installHotkeys(controls: ShellControls): () => void {
  const onKeyDown = (event: KeyboardEvent) => {
    const { openTabs, activeTabId } = controls.store.getState();
    const action = hotkeyAction(event, { tabIds: openTabs.map((tab) => tab.id), activeTabId });
    if (!action) return;
    if (action.preventDefault) event.preventDefault();
    runHotkey(action.command, controls);
  };
  window.addEventListener('keydown', onKeyDown);
  return () => window.removeEventListener('keydown', onKeyDown);
}

function installTrayEntryPoints(controls: ShellControls): () => void {
  window.__trayNavigate = (page) => controls.navigate(page as Page);
  window.__trayStatus = (status) => controls.store.getState().setMyStatus(status);
  return () => {
    delete window.__trayNavigate;
    delete window.__trayStatus;
  };
}

async function selectPopOutChat(store: AppStore, chatId: number, isTornDown: () => boolean): Promise<void> {
  await store.getState().loadContacts().catch(ignore);
  await store.getState().loadChats().catch(ignore);
  if (isTornDown()) return;
  const chat = store.getState().chats.find((candidate) => candidate.id === chatId);
  if (chat) store.getState().setActiveChat(chat);
}

function subscribeEvents(controls: ShellControls, isTornDown: () => boolean): Array<() => void> {
  const handlers = createEventHandlers({
    store: controls.store,
    sounds: { message: playMessageSound, online: playOnlineSound, offline: playOfflineSound, nudge: playNudgeSound },
    playSound: (sound) => void playIfEnabled(sound),
    notifyWhenHidden: notifyDesktopWhenHidden,
    notifyChatMessage,
    isFocused: isWindowFocused,
    navigate: controls.navigate,
    showIncomingCall: controls.showIncomingCall,
    shakeWindow: shakePage,
  });
  const featureHandlers: EventHandlers[] = controls.featureEvents.map((forStore) => forStore(controls.store));
  const unlisteners: Array<() => void> = [];
  const subscriptions = [handlers, ...featureHandlers]
    .flatMap((table) => Object.entries(table))
    .map(([name, handler]) =>
      listenNative(name as NativeEventName, handler as (payload: unknown) => void).then((unlisten) => {
        // A subscription that completes after teardown is removed at once.
        if (isTornDown()) unlisten();
        else unlisteners.push(unlisten);
      }),
    );
  // The native side keeps the events it had for this page until now.
  void Promise.all(subscriptions).then(() => {
    if (!isTornDown()) announceListening();
  });
  return unlisteners;
}

function suppressContextMenu(): () => void {
  const cancel = (event: Event) => event.preventDefault();
  document.addEventListener('contextmenu', cancel);
  return () => document.removeEventListener('contextmenu', cancel);
}

function markReadWhenShown(store: AppStore): () => void {
  const onChange = () => {
    if (isWindowVisible()) void store.getState().markActiveChatRead();
  };
  document.addEventListener('visibilitychange', onChange);
  return () => document.removeEventListener('visibilitychange', onChange);
}

export function useShellStart(controls: ShellControls): void {
  useEffect(() => {
    let tornDown = false;
    const isTornDown = () => tornDown;
    const { store, popOutChatId } = controls;
    const cleanups: Array<() => void> = [];

    void applyThemeAtStart();
    cleanups.push(followSystemTheme());
    cleanups.push(followViewChoices());
    cleanups.push(installHotkeys(controls));
    // An idle pop-out never changes the user's status.
    if (popOutChatId === null) {
      cleanups.push(
        startIdleTimer({
          status: () => store.getState().myStatus,
          setStatus: (status) => store.getState().setMyStatus(status),
        }),
      );
    }
    cleanups.push(installTrayEntryPoints(controls));
    // The identity's e-mail is read once what the web view's storage kept has moved.
    void moveLocalTextsToDatabase().finally(() => store.getState().loadIdentity().catch(ignore));
    if (popOutChatId !== null) void selectPopOutChat(store, popOutChatId, isTornDown);
    const unlisteners = subscribeEvents(controls, isTornDown);
    cleanups.push(suppressContextMenu());
    cleanups.push(markReadWhenShown(store));

    return () => {
      tornDown = true;
      for (const unlisten of unlisteners) unlisten();
      for (const cleanup of cleanups.reverse()) cleanup();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the controls are fixed for the window's life
  }, []);
}

// The main page's loads when it opens, then its reload every 30 s while it stays
// and the window can be seen. The native events keep the lists current while the
// window is hidden; the reload brings back what no event says (a contact's
// stored status after a "contact-status"), once when the window is shown again.
export function useMainPagePolling(store: AppStore, active: boolean): void {
  useEffect(() => {
    if (!active) return;
    const state = store.getState();
    state.loadContacts().catch(ignore);
    state.loadChats().catch(ignore);
    state.loadContactRequests().catch(ignore);
    serverStatus()
      .then((status) => {
        if (status?.connected) store.getState().setServerConnected(true);
      })
      .catch(ignore);
    return repeatWhileVisible(() => {
      store.getState().loadContacts().catch(ignore);
      store.getState().loadChats().catch(ignore);
    }, POLL_INTERVAL_MS);
  }, [store, active]);
}

export function useDocumentTitle(store: AppStore): void {
  useEffect(() => {
    const apply = (chats: ReturnType<AppStore['getState']>['chats']) => {
      document.title = documentTitle(chats);
    };
    apply(store.getState().chats);
    return store.subscribe((state, previous) => {
      if (state.chats !== previous.chats) apply(state.chats);
    });
  }, [store]);
}
