// The blocked contacts, which the contact list and its search leave out: each
// opens the contact's profile, whose switch unblocks it.
import { useEffect, useState } from 'react';
import { isolateName } from '../kit/bidi';
import type { Contact } from '../native/records';
import { useAppStore } from '../store/StoreContext';
import { useShellViews } from '../viewSlots/ViewsContext';
import './settings.css';

const TITLE_ID = 'settings-blocked-title';

const shownName = (contact: Contact) => contact.local_alias || contact.nickname || contact.public_key.slice(0, 16);

export function BlockedContacts() {
  const blocked = useAppStore((state) => state.blockedContacts);
  const loadContacts = useAppStore((state) => state.loadContacts);
  const { contactProfile: ContactProfile } = useShellViews();
  // The contact as it stood when its profile was opened.
  const [opened, setOpened] = useState<Contact | null>(null);

  useEffect(() => {
    loadContacts().catch(() => undefined);
  }, [loadContacts]);

  return (
    <>
      <div id={TITLE_ID} className="settings-label">
        Заблокированные
      </div>
      {blocked.length === 0 ? (
        <div className="settings-blocked-empty">Нет заблокированных контактов</div>
      ) : (
        <ul className="settings-blocked-list" aria-labelledby={TITLE_ID}>
          {blocked.map((contact) => (
            <li key={contact.public_key}>
              <button
                type="button"
                className="settings-blocked-entry"
                aria-label={`${isolateName(shownName(contact))}: открыть профиль, чтобы разблокировать`}
                disabled={!ContactProfile}
                onClick={() => setOpened(contact)}
              >
                <bdi className="truncate">{shownName(contact)}</bdi>
                <span className="settings-blocked-key">{contact.public_key.slice(0, 12)}…</span>
              </button>
            </li>
          ))}
        </ul>
      )}
      {opened && ContactProfile ? <ContactProfile contact={opened} onClose={() => setOpened(null)} /> : null}
    </>
  );
}
