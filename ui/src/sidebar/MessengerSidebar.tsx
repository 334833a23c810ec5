import { useCallback, useEffect, useRef, useState, type MouseEvent } from 'react';
import { appVersion } from '../bridge/appInfo';
import { readCollapsedFolders, toggledFolders } from '../contacts/collapsedFolders';
import { ContactList } from '../contacts/ContactList';
import { ContactRequestDialog } from '../contacts/ContactRequestDialog';
import { GroupMenu } from '../contacts/GroupMenu';
import type { Invitation } from '../contacts/invitation';
import { UserSearchDialog } from '../contacts/UserSearchDialog';
import { getSettings } from '../native/commands';
import type { Chat, Contact } from '../native/records';
import { placeholderChat } from '../store/selection';
import { useAppStore, useAppStoreApi } from '../store/StoreContext';
import { useShellViews } from '../viewSlots/ViewsContext';
import { moveToFolder, removeContact, toggleFavorite } from './contactCommands';
import { RequestBanner } from './RequestBanner';
import { SidebarHeader } from './SidebarHeader';
import './sidebar.css';
import { StatusBar } from './StatusBar';
import { useMessageSearch } from './useMessageSearch';

export interface MessengerSidebarProps {
  onAddContact(prefill?: Invitation): void;
  onCreateGroup?: () => void;
  onCreateChannel?: () => void;
  onOpenSupport?: () => void;
  onOpenStore?: () => void;
  onNavigate?: () => void;
  supportUnread?: boolean;
}

type Tab = 'contacts' | 'channels';

interface MenuAt<T> {
  item: T;
  x: number;
  y: number;
}

const at = <T,>(item: T, event: MouseEvent): MenuAt<T> => ({ item, x: event.clientX, y: event.clientY });

// The left column of the messenger: own profile, requests, search, the contact
// or channel list, and the connection line.
export function MessengerSidebar(props: MessengerSidebarProps) {
  const { onAddContact, onCreateGroup, onCreateChannel, onOpenSupport, onOpenStore, onNavigate, supportUnread = false } = props;
  const views = useShellViews();
  const store = useAppStoreApi();
  const chats = useAppStore((state) => state.chats);
  const newestRequest = useAppStore((state) => state.contactRequests[0]);
  const search = useAppStore((state) => state.sidebarSearch);
  const setSidebarSearch = useAppStore((state) => state.setSidebarSearch);
  const setPage = useAppStore((state) => state.setPage);
  const openTab = useAppStore((state) => state.openTab);

  const [tab, setTab] = useState<Tab>('contacts');
  const [shortId, setShortId] = useState('');
  const [version, setVersion] = useState('');
  const [contactMenu, setContactMenu] = useState<MenuAt<Contact> | null>(null);
  const [profileContact, setProfileContact] = useState<Contact | null>(null);
  const [requestOpen, setRequestOpen] = useState(false);
  const [groupMenu, setGroupMenu] = useState<MenuAt<Chat> | null>(null);
  const [userSearchOpen, setUserSearchOpen] = useState(false);
  const [fileTransfersOpen, setFileTransfersOpen] = useState(false);
  const [collapsedFolders, setCollapsedFolders] = useState(readCollapsedFolders);
  const searchInput = useRef<HTMLInputElement>(null);

  useMessageSearch(search);

  useEffect(() => {
    getSettings()
      .then((settings) => setShortId(settings.custom_id ?? ''))
      .catch(() => {});
    appVersion()
      .then((text) => setVersion(typeof text === 'string' ? text : ''))
      .catch(() => {});
  }, []);

  useEffect(() => {
    const focusSearch = () => {
      searchInput.current?.focus();
      searchInput.current?.select();
    };
    const newChat = () => setUserSearchOpen(true);
    const escape = () => {
      setUserSearchOpen(false);
      setRequestOpen(false);
      setGroupMenu(null);
    };
    const closeGroupMenu = () => setGroupMenu(null);
    window.addEventListener('lumora:focus-search', focusSearch);
    window.addEventListener('lumora:new-chat', newChat);
    window.addEventListener('lumora:escape', escape);
    window.addEventListener('click', closeGroupMenu);
    return () => {
      window.removeEventListener('lumora:focus-search', focusSearch);
      window.removeEventListener('lumora:new-chat', newChat);
      window.removeEventListener('lumora:escape', escape);
      window.removeEventListener('click', closeGroupMenu);
    };
  }, []);

  const openContactChat = useCallback(
    (contact: Contact) => {
      const chat = chats.find((candidate) => candidate.chat_type === 'direct' && candidate.peer_key === contact.public_key);
      openTab(chat ?? placeholderChat(contact.public_key, Date.now() / 1000));
      setContactMenu(null);
      onNavigate?.();
    },
    [chats, openTab, onNavigate],
  );

  const openGroup = (chat: Chat) => {
    openTab(chat);
    onNavigate?.();
  };

  const closeRequest = () => {
    setRequestOpen(false);
    store
      .getState()
      .loadContactRequests()
      .catch(() => {});
  };

  const {
    contactMenu: ContactMenu,
    contactProfile: ContactProfile,
    fileTransferWindow: FileTransferWindow,
    channelList: ChannelList,
  } = views;

  return (
    <aside className="messenger-sidebar">
      <SidebarHeader
        shortId={shortId}
        onAddContact={() => onAddContact()}
        onSettings={views.pages.settings ? () => setPage('settings') : undefined}
      />
      {newestRequest ? <RequestBanner request={newestRequest} onOpen={() => setRequestOpen(true)} /> : null}
      <div className="sidebar-search">
        <div className="sidebar-search-field">
          <span className="sidebar-search-icon" aria-hidden="true">
            ⌕
          </span>
          <input
            ref={searchInput}
            value={search}
            placeholder="Поиск"
            aria-label="Поиск"
            onChange={(event) => setSidebarSearch(event.target.value)}
          />
          {FileTransferWindow ? (
            <button
              type="button"
              className="sidebar-search-button"
              title="Передача файлов"
              onClick={() => setFileTransfersOpen(true)}
              aria-label="Передача файлов"
            >
              <span aria-hidden="true">📎</span>
            </button>
          ) : null}
        </div>
      </div>
      {ChannelList ? (
        <div className="sidebar-tabs" role="tablist">
          {(['contacts', 'channels'] as const).map((name) => (
            <button
              key={name}
              type="button"
              role="tab"
              aria-selected={tab === name}
              className={`sidebar-tab${tab === name ? ' active' : ''}`}
              onClick={() => setTab(name)}
            >
              {name === 'contacts' ? 'Контакты' : 'Каналы'}
            </button>
          ))}
        </div>
      ) : null}
      {tab === 'channels' && ChannelList ? (
        <div className="sidebar-list">
          <ChannelList onCreateChannel={() => onCreateChannel?.()} onNavigate={() => onNavigate?.()} />
        </div>
      ) : (
        <>
          <div className="sidebar-list">
            <ContactList
              collapsedFolders={collapsedFolders}
              onToggleFolder={(id) => setCollapsedFolders((collapsed) => toggledFolders(collapsed, id))}
              onDropContact={(publicKey, folder) => void moveToFolder(store, publicKey, folder)}
              onOpenContact={openContactChat}
              onContactMenu={(contact, event) => setContactMenu(at(contact, event))}
              onOpenGroup={openGroup}
              onGroupMenu={(chat, event) => setGroupMenu(at(chat, event))}
            />
          </div>
          {onOpenSupport ? (
            <button type="button" className="support-row" onClick={onOpenSupport}>
              <span className="support-icon">🛡️</span>
              <span className="support-label">Поддержка</span>
              {supportUnread ? <span className="support-dot" data-testid="support-unread" /> : null}
            </button>
          ) : null}
          <div className="sidebar-footer">
            <button type="button" className="btn-primary" onClick={() => onAddContact()}>
              + Контакт
            </button>
            {onCreateGroup ? (
              <button type="button" className="btn-secondary" onClick={onCreateGroup}>
                + Группа
              </button>
            ) : null}
            {onOpenStore ? (
              <button
                type="button"
                className="btn-secondary sidebar-store"
                title="Магазин"
                onClick={onOpenStore}
                aria-label="Магазин"
              >
                <span aria-hidden="true">🛍️</span>
              </button>
            ) : null}
          </div>
        </>
      )}
      <StatusBar version={version} />
      {contactMenu && ContactMenu ? (
        <ContactMenu
          contact={contactMenu.item}
          x={contactMenu.x}
          y={contactMenu.y}
          onClose={() => setContactMenu(null)}
          onOpenChat={() => openContactChat(contactMenu.item)}
          onViewProfile={() => {
            setProfileContact(contactMenu.item);
            setContactMenu(null);
          }}
          onToggleFavorite={() => void toggleFavorite(store, contactMenu.item)}
          onDelete={() => void removeContact(store, contactMenu.item.public_key)}
        />
      ) : null}
      {profileContact && ContactProfile ? (
        <ContactProfile contact={profileContact} onClose={() => setProfileContact(null)} />
      ) : null}
      {requestOpen && newestRequest ? <ContactRequestDialog request={newestRequest} onClose={closeRequest} /> : null}
      {groupMenu ? (
        <GroupMenu
          x={groupMenu.x}
          y={groupMenu.y}
          onOpen={() => {
            openGroup(groupMenu.item);
            setGroupMenu(null);
          }}
        />
      ) : null}
      {userSearchOpen ? <UserSearchDialog onClose={() => setUserSearchOpen(false)} /> : null}
      {fileTransfersOpen && FileTransferWindow ? <FileTransferWindow onClose={() => setFileTransfersOpen(false)} /> : null}
    </aside>
  );
}
