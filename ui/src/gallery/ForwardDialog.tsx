// Sends one message to a contact of the store as a new direct message. A failed
// forward keeps the dialog open with the error.
import { Modal } from '../kit/Modal';
import { useState } from 'react';
import { useAppStore, useAppStoreApi } from '../store/StoreContext';
import { forwardContacts, forwardMessage, forwardPreview, shownName, type Forwarded } from './forward';
import './gallery.css';

export function ForwardDialog({ forwarded, onClose }: { forwarded: Forwarded; onClose(): void }) {
  const store = useAppStoreApi();
  const contacts = useAppStore((state) => state.contacts);
  const [search, setSearch] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [sending, setSending] = useState(false);
  const shown = forwardContacts(contacts, search);

  const send = async (recipientPk: string) => {
    if (sending) return;
    setSending(true);
    setError(null);
    try {
      await forwardMessage(store, recipientPk, forwarded);
      onClose();
    } catch (failure) {
      setError(String(failure));
    } finally {
      setSending(false);
    }
  };

  return (
    <Modal
      onClose={onClose}
      label="Переслать сообщение"
      backdropClassName="forward-backdrop"
      className="forward-dialog"
      dim="rgba(0,0,0,0.4)"
      layer={900}
    >
      <div className="forward-head">
        <b>Переслать сообщение</b>
        <button type="button" className="chat-icon-button" title="Закрыть" onClick={onClose} aria-label="Закрыть">
          <span aria-hidden="true">✕</span>
        </button>
      </div>
      <div className="forward-preview">{forwardPreview(forwarded.text)}</div>
      <input
        placeholder="Поиск контактов..."
        aria-label="Поиск контактов"
        value={search}
        onChange={(event) => setSearch(event.target.value)}
      />
      {error ? (
        <div role="alert" className="forward-error">
          {error}
        </div>
      ) : null}
      <div className="forward-contacts">
        {shown.length === 0 ? <div className="forward-none">Контакты не найдены</div> : null}
        {shown.map((contact) => {
          const name = shownName(contact);
          return (
            <button
              key={contact.public_key}
              type="button"
              className="forward-contact"
              disabled={sending}
              onClick={() => void send(contact.public_key)}
            >
              <span className="forward-avatar">{[...name][0]?.toUpperCase() ?? '?'}</span>
              <span>{name}</span>
            </button>
          );
        })}
      </div>
    </Modal>
  );
}
