// Sends a gift of the store to a contact, with an optional message.
import { useState } from 'react';
import { Modal } from '../kit/Modal';
import { serverSendGift } from '../native/commands';
import type { ServerGift } from '../native/records';
import { useAppStore, useAppStoreApi } from '../store/StoreContext';
import './shop.css';

export function GiftDialog({ gift, onClose }: { gift: ServerGift; onClose(): void }) {
  const store = useAppStoreApi();
  const contacts = useAppStore((state) => state.contacts);
  const [recipient, setRecipient] = useState('');
  const [message, setMessage] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');

  const send = async () => {
    if (!recipient || busy) return;
    setBusy(true);
    setError('');
    try {
      await serverSendGift(gift.id, recipient, message.trim() || undefined);
      store.getState().addToast({ type: 'success', title: 'Подарок отправлен', body: gift.name });
      onClose();
    } catch (reason) {
      setError(`Ошибка: ${String(reason)}`);
    } finally {
      setBusy(false);
    }
  };

  return (
    <Modal onClose={onClose} layer={1000} className="gift-dialog" label="Подарить">
      <div className="gift-title">Подарить «{gift.name}»</div>
      <select value={recipient} onChange={(event) => setRecipient(event.target.value)}>
        <option value="">— Выберите получателя —</option>
        {contacts
          .filter((contact) => !contact.is_blocked)
          .map((contact) => (
            <option key={contact.public_key} value={contact.public_key}>
              {contact.local_alias || contact.nickname}
            </option>
          ))}
      </select>
      <input
        value={message}
        maxLength={200}
        placeholder="Сообщение (необязательно)"
        aria-label="Сообщение"
        onChange={(event) => setMessage(event.target.value)}
      />
      {error ? <div className="gift-error">{error}</div> : null}
      <div className="gift-actions">
        <button type="button" onClick={onClose}>
          Отмена
        </button>
        <button type="button" className="store-buy" disabled={!recipient || busy} onClick={() => void send()}>
          {busy ? '...' : 'Отправить'}
        </button>
      </div>
    </Modal>
  );
}
