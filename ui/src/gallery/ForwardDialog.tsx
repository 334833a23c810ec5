// Sends one message to a contact of the store as a new direct message. A failed
// forward keeps the dialog open with the error.
import { Modal } from '../kit/Modal';
import { useState } from 'react';
import { useAppStore, useAppStoreApi } from '../store/StoreContext';
import { forwardContacts, forwardMessage, forwardPreview, shownName, type Forwarded } from './forward';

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
      backdropClassName="forward-backdrop"
      className="forward-dialog"
      dim="rgba(0,0,0,0.4)"
      layer={900}
      style={{
        width: 360,
        maxHeight: '80vh',
        borderRadius: 16,
        padding: 20,
        display: 'flex',
        flexDirection: 'column',
        gap: 10,
        background: 'var(--bg-primary)',
        border: '1px solid var(--border)',
      }}
    >
      <div style={{ display: 'flex', justifyContent: 'space-between', alignItems: 'center' }}>
        <b>Переслать сообщение</b>
        <button type="button" className="chat-icon-button" title="Закрыть" onClick={onClose}>
          ✕
        </button>
      </div>
      <div
        className="forward-preview"
        style={{
          maxHeight: 60,
          overflow: 'hidden',
          fontSize: 12,
          color: 'var(--text-muted)',
          background: 'var(--bg-secondary)',
          padding: 8,
          borderRadius: 8,
        }}
      >
        {forwardPreview(forwarded.text)}
      </div>
      <input placeholder="Поиск контактов..." value={search} onChange={(event) => setSearch(event.target.value)} />
      {error ? (
        <div role="alert" style={{ color: 'var(--busy)', fontSize: 12 }}>
          {error}
        </div>
      ) : null}
      <div style={{ maxHeight: 260, overflowY: 'auto', display: 'flex', flexDirection: 'column', gap: 4 }}>
        {shown.length === 0 ? <div style={{ color: 'var(--text-muted)', textAlign: 'center' }}>Контакты не найдены</div> : null}
        {shown.map((contact) => {
          const name = shownName(contact);
          return (
            <button
              key={contact.public_key}
              type="button"
              className="forward-contact"
              disabled={sending}
              onClick={() => void send(contact.public_key)}
              style={{ display: 'flex', alignItems: 'center', gap: 10, textAlign: 'left' }}
            >
              <span
                style={{
                  width: 34,
                  height: 34,
                  borderRadius: '50%',
                  background: 'var(--accent)',
                  color: '#000',
                  display: 'flex',
                  alignItems: 'center',
                  justifyContent: 'center',
                  flexShrink: 0,
                }}
              >
                {[...name][0]?.toUpperCase() ?? '?'}
              </span>
              <span>{name}</span>
            </button>
          );
        })}
      </div>
    </Modal>
  );
}
