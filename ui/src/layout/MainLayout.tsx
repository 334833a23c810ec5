import { useCallback, useEffect, useState } from 'react';
import { AddContactDialog } from '../contacts/AddContactDialog';
import type { Invitation } from '../contacts/invitation';
import { MessengerSidebar } from '../sidebar/MessengerSidebar';
import { useAppStore } from '../store/StoreContext';
import type { OrgView } from '../viewSlots/shellViews';
import { useShellViews } from '../viewSlots/ViewsContext';
import { EmptyState } from './EmptyState';
import './layout.css';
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
  const setPage = useAppStore((state) => state.setPage);
  const [section, setSection] = useState<Section>('dms');
  const [orgView, setOrgView] = useState<OrgView>('channel');
  const [supportShown, setSupportShown] = useState(false);
  const [supportUnread, setSupportUnread] = useState(false);
  const [addPrefill, setAddPrefill] = useState<Invitation | null>(null);
  const [groupDialogOpen, setGroupDialogOpen] = useState(false);
  const [channelDialogOpen, setChannelDialogOpen] = useState(false);
  const splitter = useSplitter();

  // Opening a chat always brings the chat into view.
  useEffect(() => {
    if (activeChat) setSupportShown(false);
  }, [activeChat]);

  const openAddContact = useCallback((prefill?: Invitation) => setAddPrefill(prefill ?? NO_PREFILL), []);
  const hideOverlays = useCallback(() => setSupportShown(false), []);

  const {
    chatView: ChatView,
    chatTabBar: ChatTabBar,
    supportPane: SupportPane,
    createGroupDialog: CreateGroupDialog,
    createChannelDialog: CreateChannelDialog,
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
        setSupportUnread(false);
      }
    : undefined;

  return (
    <div className={`main-layout${splitter.dragging ? ' dragging' : ''}`}>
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
            onNavigate={hideOverlays}
            supportUnread={supportUnread}
          />
        )}
      </div>
      <div
        className={`splitter${splitter.dragging ? ' dragging' : ''}`}
        title="Перетащите для изменения ширины · Двойной клик — сброс"
        data-testid="splitter"
        onMouseDown={splitter.onMouseDown}
        onDoubleClick={splitter.onDoubleClick}
      />
      <main className="content-column">
        {SupportPane ? <SupportPane visible={supportShown} onUnreadReply={() => setSupportUnread(true)} /> : null}
        {inOrgs ? (
          <div className="content-body">
            <OrgContent view={orgView} />
          </div>
        ) : supportShown ? null : (
          <>
            {ChatTabBar ? <ChatTabBar /> : null}
            <div className="content-body">
              {activeChat ? ChatView ? <ChatView /> : null : <EmptyState onAddContact={() => openAddContact()} />}
            </div>
          </>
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
