// "👥 Создать группу": a name and a choice of contacts make a group chat.
import { useEffect, useMemo, useRef, useState } from 'react';
import '../contacts/contacts.css';
import { DialogActions } from '../contacts/DialogActions';
import type { Contact } from '../native/records';
import { useAppStore } from '../store/StoreContext';
import './groups.css';
import { memberStatusLabel } from './memberStatus';
import { useModal } from '../kit/Modal';
import { useRovingFocus } from '../kit/useRovingFocus';

export const CLOSE_AFTER_CREATED_MS = 1200;

const displayName = (contact: Contact) => contact.local_alias || contact.nickname;

// Adds the key at the end of the choice, or takes it out.
export function toggledMember(selected: readonly string[], publicKey: string): string[] {
  return selected.includes(publicKey) ? selected.filter((key) => key !== publicKey) : [...selected, publicKey];
}

export function CreateGroupDialog({ onClose }: { onClose(): void }) {
  const contacts = useAppStore((state) => state.contacts);
  const createGroup = useAppStore((state) => state.createGroup);
  const [name, setName] = useState('');
  const [selected, setSelected] = useState<string[]>([]);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const [done, setDone] = useState(false);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  const closeTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => () => clearTimeout(closeTimer.current), []);

  const candidates = useMemo(() => contacts.filter((contact) => !contact.is_blocked), [contacts]);

  const create = async () => {
    const trimmed = name.trim();
    if (!trimmed) return setError('Введите название группы');
    if (selected.length === 0) return setError('Выберите хотя бы одного участника');
    setBusy(true);
    setError('');
    try {
      await createGroup(trimmed, selected);
      setDone(true);
      closeTimer.current = setTimeout(() => closeRef.current(), CLOSE_AFTER_CREATED_MS);
    } catch (reason) {
      setError(`Ошибка: ${String(reason)}`);
    } finally {
      setBusy(false);
    }
  };

  // The members are one Tab stop: the arrows go between them, Space or Enter picks one.
  const members = useRovingFocus<HTMLDivElement>({ items: '[role=option]' });
  const dialog = useModal({ onClose, label: 'Создать группу' });
  return (
    <div className="dialog-backdrop create-group-backdrop" {...dialog.backdrop}>
      <div className="dialog-card create-group-card fade-in" {...dialog.card}>
        <h2 className="dialog-title create-group-title">👥 Создать группу</h2>
        {done ? (
          <div className="create-group-done">✅ Группа создана!</div>
        ) : (
          <>
            <label className="dialog-label" htmlFor="create-group-name">
              Название группы
            </label>
            <input
              id="create-group-name"
              autoFocus
              value={name}
              placeholder="Например: Рабочая группа"
              onChange={(event) => setName(event.target.value)}
            />
            <div className="dialog-label create-group-count" id="create-group-count">
              Участники ({selected.length} выбрано)
            </div>
            <div
              className="create-group-members"
              role="listbox"
              aria-multiselectable="true"
              aria-labelledby="create-group-count"
              ref={members.ref}
              onFocus={members.onFocus}
              onKeyDown={members.onKeyDown}
            >
              {candidates.length === 0 ? <div className="create-group-none">Нет контактов для добавления</div> : null}
              {candidates.map((contact) => {
                const chosen = selected.includes(contact.public_key);
                const label = memberStatusLabel(contact.status);
                return (
                  <div
                    key={contact.public_key}
                    role="option"
                    aria-selected={chosen}
                    data-member={contact.public_key}
                    className={`create-group-member${chosen ? ' selected' : ''}`}
                    onClick={() => setSelected((current) => toggledMember(current, contact.public_key))}
                  >
                    <span className="create-group-avatar">{displayName(contact).charAt(0).toUpperCase()}</span>
                    <span className="create-group-member-text">
                      <bdi className="create-group-member-name">{displayName(contact)}</bdi>
                      <span className="create-group-member-status">
                        <span className={`status-dot ${contact.status}`} />
                        {label}
                      </span>
                    </span>
                    <span className="create-group-check" aria-hidden="true">
                      {chosen ? '✓' : null}
                    </span>
                  </div>
                );
              })}
            </div>
            <DialogActions
              error={error}
              busy={busy}
              label="Создать"
              busyLabel="Создание..."
              onCancel={onClose}
              onConfirm={() => void create()}
            />
          </>
        )}
      </div>
    </div>
  );
}
