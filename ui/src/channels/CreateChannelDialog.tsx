// "Создать канал": a name and an optional description make a public channel,
// which then opens.
import { useState } from 'react';
import { Modal } from '../kit/Modal';
import { useAppStore } from '../store/StoreContext';
import './channels.css';

export function CreateChannelDialog({ onClose }: { onClose(): void }) {
  const createChannel = useAppStore((state) => state.createChannel);
  const setActiveChannel = useAppStore((state) => state.setActiveChannel);
  const [name, setName] = useState('');
  const [description, setDescription] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');

  const create = async () => {
    const trimmed = name.trim();
    if (!trimmed) {
      setError('Введите название');
      return;
    }
    setBusy(true);
    setError('');
    try {
      const channel = await createChannel(trimmed, description.trim());
      setActiveChannel(channel);
      onClose();
    } catch (reason) {
      setError(String(reason));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Modal onClose={onClose} layer={1000} className="channel-dialog create-channel" label="Создать канал">
      <div className="channel-dialog-title">Создать канал</div>
      <label className="channel-field">
        <span>Название *</span>
        <input
          autoFocus
          value={name}
          maxLength={100}
          placeholder="Название канала"
          onChange={(event) => setName(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter' && !event.shiftKey) {
              event.preventDefault();
              void create();
            } else if (event.key === 'Escape') onClose();
          }}
        />
      </label>
      <label className="channel-field">
        <span>Описание</span>
        <textarea
          rows={3}
          value={description}
          placeholder="Описание канала (необязательно)"
          onChange={(event) => setDescription(event.target.value)}
        />
      </label>
      {error ? <div className="channel-error">{error}</div> : null}
      <div className="channel-dialog-actions">
        <button type="button" className="channel-button secondary" onClick={onClose}>
          Отмена
        </button>
        <button type="button" className="channel-button primary" disabled={busy} onClick={() => void create()}>
          {busy ? 'Создание...' : 'Создать'}
        </button>
      </div>
    </Modal>
  );
}
