import { useMemo, type MouseEvent } from 'react';
import { useRovingFocus } from '../kit/useRovingFocus';
import type { Chat, Contact } from '../native/records';
import { useAppStore } from '../store/StoreContext';
import { filterContacts } from './contactFilter';
import { contactSections, type FolderSection } from './contactSections';
import { ContactRow } from './ContactRow';
import { FolderHeader } from './FolderHeader';
import { GroupRow } from './GroupRow';
import { rowTaker, useRowBudget } from './rowBudget';
import { searchHitPreview, searchHitTitle } from './searchHitText';
import { SearchHitRow } from './SearchHitRow';
import './contacts.css';

export interface ContactListProps {
  collapsedFolders: ReadonlySet<string>;
  onToggleFolder(collapseId: string): void;
  onDropContact(publicKey: string, folder: string | null): void;
  onOpenContact(contact: Contact): void;
  onContactMenu(contact: Contact, event: MouseEvent): void;
  onOpenGroup(chat: Chat): void;
  onGroupMenu(chat: Chat, event: MouseEvent): void;
}

const SectionHeader = ({ title }: { title: string }) => <div className="section-header">{title}</div>;

// The tab "Контакты": favourites, the other contacts flat or in folders, groups
// and the message hits of the search.
export function ContactList(props: ContactListProps) {
  // Contacts, groups, folders and search hits are one Tab stop; the arrows go between them.
  const roving = useRovingFocus<HTMLDivElement>({ items: '.list-row, .folder-header' });
  const contacts = useAppStore((state) => state.contacts);
  const chats = useAppStore((state) => state.chats);
  const activeChat = useAppStore((state) => state.activeChat);
  const search = useAppStore((state) => state.sidebarSearch);
  const searchResults = useAppStore((state) => state.searchResults);
  const ownKey = useAppStore((state) => state.identity?.public_key);
  const openTab = useAppStore((state) => state.openTab);
  const clearSearch = useAppStore((state) => state.clearSearch);
  const setSidebarSearch = useAppStore((state) => state.setSidebarSearch);

  const sections = useMemo(() => contactSections(filterContacts(contacts, search)), [contacts, search]);
  const directChats = useMemo(() => {
    const byPeer = new Map<string, Chat>();
    for (const chat of chats) if (chat.chat_type === 'direct' && chat.peer_key) byPeer.set(chat.peer_key, chat);
    return byPeer;
  }, [chats]);
  const groups = useMemo(() => chats.filter((chat) => chat.chat_type === 'group'), [chats]);
  const showHits = search.trim().length >= 2;
  // In the order drawn: favourites, the other contacts, groups.
  const take = rowTaker(useRowBudget(contacts.length + groups.length));

  const row = (contact: Contact) => {
    const chat = directChats.get(contact.public_key);
    return (
      <ContactRow
        key={contact.public_key}
        contact={contact}
        active={activeChat?.peer_key === contact.public_key}
        unread={chat?.unread_count ?? 0}
        displayName={contact.nickname}
        lastMsg={chat?.last_message ?? null}
        lastTime={chat?.last_message_time ?? null}
        searchQuery={search}
        onClick={() => props.onOpenContact(contact)}
        onContextMenu={(event) => props.onContactMenu(contact, event)}
      />
    );
  };

  const folder = (section: FolderSection) => {
    const collapsed = props.collapsedFolders.has(section.collapseId);
    return (
      <div key={section.collapseId + (section.folder === null ? ':none' : '')}>
        <FolderHeader
          name={section.folder ?? 'Все контакты'}
          collapsed={collapsed}
          onToggle={() => props.onToggleFolder(section.collapseId)}
          onDropContact={(publicKey) => props.onDropContact(publicKey, section.folder)}
        />
        {collapsed ? null : take(section.contacts).map(row)}
      </div>
    );
  };

  const openHit = (chatId: number) => {
    const chat = chats.find((candidate) => candidate.id === chatId);
    if (chat) openTab(chat);
    clearSearch();
    setSidebarSearch('');
  };

  return (
    <div className="contact-list" onFocus={roving.onFocus} onKeyDown={roving.onKeyDown} ref={roving.ref}>
      {sections.favourites.length > 0 ? (
        <>
          <SectionHeader title="Избранные" />
          {take(sections.favourites).map(row)}
        </>
      ) : null}
      {sections.flat ? (
        <>
          {sections.favourites.length > 0 ? <SectionHeader title="Контакты" /> : null}
          {take(sections.flat).map(row)}
        </>
      ) : (
        sections.folders.map(folder)
      )}
      {groups.length > 0 ? (
        <>
          <SectionHeader title="Группы" />
          {take(groups).map((chat) => (
            <GroupRow
              key={chat.id}
              chat={chat}
              active={activeChat?.id === chat.id}
              onClick={() => props.onOpenGroup(chat)}
              onContextMenu={(event) => props.onGroupMenu(chat, event)}
            />
          ))}
        </>
      ) : null}
      {showHits ? (
        <>
          <SectionHeader title={searchResults.length > 0 ? `Сообщения (${searchResults.length})` : 'Сообщения'} />
          {searchResults.length === 0 ? <div className="list-nothing">Ничего не найдено</div> : null}
          {searchResults.map((hit) => (
            <SearchHitRow
              key={hit.msg_id}
              hit={hit}
              title={searchHitTitle(hit, contacts, chats)}
              preview={searchHitPreview(hit, ownKey)}
              onClick={() => openHit(hit.chat_id)}
            />
          ))}
        </>
      ) : null}
      {contacts.length === 0 ? (
        <div className="list-empty">
          <svg width="48" height="48" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="1.5" aria-hidden="true">
            <circle cx="9" cy="8" r="3.5" />
            <path d="M2.5 20c0-3.6 2.9-6.5 6.5-6.5s6.5 2.9 6.5 6.5" />
            <circle cx="17" cy="9" r="2.5" />
            <path d="M16 13.6c3 .2 5.5 2.7 5.5 5.9" />
          </svg>
          <div>Нет контактов.</div>
          <div>Добавьте первого!</div>
        </div>
      ) : null}
    </div>
  );
}
