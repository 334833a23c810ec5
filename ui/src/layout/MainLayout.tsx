import { useCallback, useEffect, useState } from 'react';
import { AddContactDialog } from '../contacts/AddContactDialog';
import { parseInvitation, type Invitation } from '../contacts/invitation';
import { INVITATION_LINK_EVENT } from '../kit/richText';
import { MessengerSidebar } from '../sidebar/MessengerSidebar';
import { useAppStore } from '../store/StoreContext';
import type { OrgView } from '../viewSlots/shellViews';
import { useShellViews } from '../viewSlots/ViewsContext';
import { EmptyState } from './EmptyState';
import './layout.css';
import { useNarrowLayout } from './useNarrowLayout';
import { useSplitter } from './useSplitter';
import { WorkspaceRail, type Section } from './WorkspaceRail';

const NO_PREFILL: Invitation = { pk: '', nick: '' };

// The content of the section "orgs": "activity" shows the channel as "channel" does.
function OrgContent({ view }: { view: OrgView }) {
  const { orgChannelView: ChannelView, peoplePane: PeoplePane, orgCalendar: Calendar } = useShellViews();
  const Shown = view === 'people' ? PeoplePane : view === 'calendar' ? Calendar : ChannelView;
  return Shown ? <Shown /> : null;
}

// The page "main": the rail, the sidebar of adjustable width and the content.
export function MainLayout() {
  const views = useShellViews();
  const activeChat = useAppStore((state) => state.activeChat);
  // Part of the channel slice when its folder is in the build.
  const activeChannel = useAppStore((state) => state.activeChannel ?? null);
  const setPage = useAppStore((state) => state.setPage);
  const [section, setSection] = useState<Section>('dms');
  const [orgView, setOrgView] = useState<OrgView>('channel');
  const [supportShown, setSupportShown] = useState(false);
  const [supportUnread, setSupportUnread] = useState(false);
  const [storeShown, setStoreShown] = useState(false);
  const [addPrefill, setAddPrefill] = useState<Invitation | null>(null);
  const [groupDialogOpen, setGroupDialogOpen] = useState(false);
  const [channelDialogOpen, setChannelDialogOpen] = useState(false);
  const splitter = useSplitter();
  const layout = useNarrowLayout<HTMLDivElement>();

  // Opening a chat or a channel always brings it into view.
  useEffect(() => {
    if (activeChat || activeChannel) {
      setSupportShown(false);
      setStoreShown(false);
    }
  }, [activeChat, activeChannel]);

  const openAddContact = useCallback((prefill?: Invitation) => setAddPrefill(prefill ?? NO_PREFILL), []);
  // An invitation link handed to the program opens the dialog filled with it.
  // (Part of the contacts' invitation slice when it is in the build.)
  const pendingInvitation = useAppStore((state) => state.pendingInvitation ?? null);
  const takePendingInvitation = useAppStore((state) => state.takePendingInvitation);
  useEffect(() => {
    const invitation = pendingInvitation && takePendingInvitation?.();
    if (invitation) openAddContact(invitation);
  }, [pendingInvitation, takePendingInvitation, openAddContact]);
  // An invitation link clicked in a message does the same.
  useEffect(() => {
    const open = (event: Event) => {
      const link = (event as CustomEvent<unknown>).detail;
      const invitation = typeof link === 'string' ? parseInvitation(link) : null;
      if (invitation) openAddContact(invitation);
    };
    window.addEventListener(INVITATION_LINK_EVENT, open);
    return () => window.removeEventListener(INVITATION_LINK_EVENT, open);
  }, [openAddContact]);
  const hideOverlays = useCallback(() => {
    setSupportShown(false);
    setStoreShown(false);
  }, []);

  const {
    chatView: ChatView,
    chatTabBar: ChatTabBar,
    supportPane: SupportPane,
    createGroupDialog: CreateGroupDialog,
    createChannelDialog: CreateChannelDialog,
    channelView: ChannelView,
    storePage: StorePage,
    orgRail: OrgRail,
    orgSidebar: OrgSidebar,
  } = views;
  const inOrgs = section === 'orgs';
  const openOrgs = () => {
    setSection('orgs');
    setSupportShown(false);
  };
  const showSupport = SupportPane
    ? () => {
        setSection('support');
        setSupportShown(true);
      }
    : undefined;
  const openSupportFromSidebar = SupportPane
    ? () => {
        setSupportShown(true);
        setStoreShown(false);
        setSupportUnread(false);
      }
    : undefined;
  const openStore = StorePage
    ? () => {
        setSupportShown(false);
        setStoreShown(true);
      }
    : undefined;

  let content;
  if (storeShown && StorePage) content = <StorePage onClose={() => setStoreShown(false)} />;
  else if (activeChannel && !activeChat && ChannelView) content = <ChannelView />;
  else
    content = (
      <>
        {ChatTabBar ? <ChatTabBar /> : null}
        <div className="content-body">
          {activeChat ? ChatView ? <ChatView /> : null : <EmptyState onAddContact={() => openAddContact()} />}
        </div>
      </>
    );

  return (
    <div ref={layout.ref} className={`main-layout${splitter.dragging ? ' dragging' : ''}${layout.narrow ? ' narrow' : ''}`}>
      <WorkspaceRail
        section={section}
        supportUnread={supportUnread}
        onMessages={() => setSection('dms')}
        onSupport={showSupport}
        onSettings={views.pages.settings ? () => setPage('settings') : undefined}
        orgs={OrgRail ? <OrgRail sectionActive={inOrgs} onOpenOrg={openOrgs} /> : null}
      />
      <div className="sidebar-column" style={{ width: splitter.width }}>
        {inOrgs && OrgSidebar ? (
          <OrgSidebar view={orgView} onShowView={setOrgView} onChannel={() => setOrgView('channel')} />
        ) : (
          <MessengerSidebar
            onAddContact={openAddContact}
            onCreateGroup={CreateGroupDialog ? () => setGroupDialogOpen(true) : undefined}
            onCreateChannel={CreateChannelDialog ? () => setChannelDialogOpen(true) : undefined}
            onOpenSupport={openSupportFromSidebar}
            onOpenStore={openStore}
            onNavigate={hideOverlays}
            supportUnread={supportUnread}
          />
        )}
      </div>
      <div
        className={`splitter${splitter.dragging ? ' dragging' : ''}`}
        title={inOrgs ? 'Перетащите · Двойной клик — сброс' : 'Перетащите для изменения ширины · Двойной клик — сброс'}
        data-testid="splitter"
        onMouseDown={splitter.onMouseDown}
        onDoubleClick={splitter.onDoubleClick}
      />
      <main className="content-column">
        {SupportPane && !inOrgs ? <SupportPane visible={supportShown} onUnreadReply={() => setSupportUnread(true)} /> : null}
        {inOrgs ? (
          <div className="content-body">
            <OrgContent view={orgView} />
          </div>
        ) : supportShown ? null : (
          content
        )}
      </main>
      {addPrefill ? (
        <AddContactDialog prefillPk={addPrefill.pk} prefillNick={addPrefill.nick} onClose={() => setAddPrefill(null)} />
      ) : null}
      {groupDialogOpen && CreateGroupDialog ? <CreateGroupDialog onClose={() => setGroupDialogOpen(false)} /> : null}
      {channelDialogOpen && CreateChannelDialog ? <CreateChannelDialog onClose={() => setChannelDialogOpen(false)} /> : null}
    </div>
  );
}
