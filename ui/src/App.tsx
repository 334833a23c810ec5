import { useCallback, useMemo, useRef, useState } from 'react';
import { notifyDesktopWhenHidden } from './notify/desktopNotification';
import { ToastStack } from './notify/ToastStack';
import { PopOutChat } from './shell/PopOutChat';
import type { FeatureEventHandlers } from './shell/eventWiring';
import { HELP_SHORTCUTS } from './shell/hotkeys';
import { TitleBar } from './shell/TitleBar';
import { popOutChatId as readPopOutChatId } from './shell/popOutChatId';
import { useDocumentTitle, useMainPagePolling, useShellStart } from './shell/useShellEffects';
import { createAppStore, type AppSlice, type AppStore } from './store/appStore';
import { StoreProvider, useAppStore } from './store/StoreContext';
import type { Page } from './store/types';
import type { CallOutcome, IncomingCall, ShellViews } from './viewSlots/shellViews';
import { UpdateFlow } from './update/UpdateFlow';
import { ViewsProvider } from './viewSlots/ViewsContext';
import { withViewBoundaries } from './viewSlots/guardedViews';

export interface AppProps {
  views: ShellViews;
  // The feature folders' parts of the store, beside its own.
  slices?: readonly AppSlice[];
  // The events the feature folders handle themselves.
  featureEvents?: readonly FeatureEventHandlers[];
  // The page address's query; a chat pop-out carries ?chat=<id>.
  search?: string;
}

// The root view of every window: the main window or a chat pop-out.
export function App({ views: givenViews, slices, featureEvents = [], search = window.location.search }: AppProps) {
  const views = useMemo(() => withViewBoundaries(givenViews), [givenViews]);
  const [store] = useState(() => createAppStore(slices));
  const [popOutChatId] = useState(() => readPopOutChatId(search));
  return (
    <StoreProvider store={store}>
      <ViewsProvider views={views}>
        <Shell views={views} popOutChatId={popOutChatId} store={store} featureEvents={featureEvents} />
      </ViewsProvider>
    </StoreProvider>
  );
}

interface ShellProps {
  views: ShellViews;
  popOutChatId: number | null;
  store: AppStore;
  featureEvents: readonly FeatureEventHandlers[];
}

function Shell({ views, popOutChatId, store, featureEvents }: ShellProps) {
  const page = useAppStore((state) => state.page);
  // Each incoming call rings in an overlay of its own, which removes only itself:
  // a second call leaves the first running, and a call that comes while an
  // ended one is still closing is not lost with it.
  const [incomingCalls, setIncomingCalls] = useState<readonly { key: number; call: IncomingCall }[]>([]);
  const nextCallKey = useRef(0);
  const showIncomingCall = useCallback((call: IncomingCall) => {
    const key = ++nextCallKey.current;
    setIncomingCalls((calls) => [...calls, { key, call }]);
  }, []);
  // A call that ended before the user answered it leaves a trace.
  const closeIncomingCall = useCallback(
    (key: number, call: IncomingCall, outcome?: CallOutcome) => {
      setIncomingCalls((calls) => calls.filter((entry) => entry.key !== key));
      if (outcome !== 'missed') return;
      const title = '📞 Пропущенный звонок';
      store.getState().addToast({ type: 'message', title, body: call.fromName, senderPk: call.fromPk });
      notifyDesktopWhenHidden(title, `${call.fromName} звонил(а) вам`);
    },
    [store],
  );
  const [helpOpen, setHelpOpen] = useState(false);
  const [searchOpen, setSearchOpen] = useState(false);
  const mainMode = popOutChatId === null;

  // A page whose view has not landed yet is not navigated to.
  const navigate = useCallback(
    (target: Page) => {
      if (views.pages[target]) store.getState().setPage(target);
    },
    [views, store],
  );

  const openChatFromToast = useCallback(
    (chatId: number) => {
      const chat = store.getState().chats.find((candidate) => candidate.id === chatId);
      if (!chat) return;
      store.getState().setActiveChat(chat);
      navigate('main');
    },
    [store, navigate],
  );

  useShellStart({
    store,
    popOutChatId,
    navigate,
    showIncomingCall,
    toggleHelp: () => setHelpOpen((open) => !open),
    closeHelp: () => setHelpOpen(false),
    openSearch: () => setSearchOpen(true),
    featureEvents,
  });
  useMainPagePolling(store, mainMode && page === 'main');
  useDocumentTitle(store);

  if (!mainMode) {
    return (
      <div className="app-root">
        <TitleBar title="Лумора — чат" />
        <PopOutChat chatView={views.chatView} />
        <ToastStack onOpenChat={openChatFromToast} />
        <UpdateFlow showDialog={false} />
      </div>
    );
  }

  const PageView = views.pages[page];
  const { callOverlay: CallOverlay, hotkeyHelp: HotkeyHelp, globalSearch: GlobalSearch, meetingHost: MeetingHost } = views;
  return (
    <div className="app-root">
      <TitleBar />
      <div className="page-area" data-page={page}>
        {PageView ? <PageView /> : null}
      </div>
      {CallOverlay
        ? incomingCalls.map(({ key, call }) => (
            <CallOverlay key={key} call={call} onClose={(outcome) => closeIncomingCall(key, call, outcome)} />
          ))
        : null}
      {MeetingHost ? <MeetingHost /> : null}
      <ToastStack onOpenChat={openChatFromToast} />
      {helpOpen && HotkeyHelp ? <HotkeyHelp shortcuts={HELP_SHORTCUTS} onClose={() => setHelpOpen(false)} /> : null}
      {searchOpen && GlobalSearch ? <GlobalSearch onClose={() => setSearchOpen(false)} /> : null}
      <UpdateFlow showDialog />
    </div>
  );
}
