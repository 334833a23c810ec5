import './contacts.css';
import { useMemo, useState } from 'react';
import { BearLogo } from '../brand/BearLogo';
import { useAppStore } from '../store/StoreContext';
import { MIN_USER_QUERY_LENGTH, searchUsers } from './userSearch';
import { useModal } from '../kit/Modal';

// Finds people the page knows. Its only source is the stored contacts (there is
// no peer discovery), so every person found is already a contact.
export function UserSearchDialog({ onClose }: { onClose(): void }) {
  const contacts = useAppStore((state) => state.contacts);
  const ownKey = useAppStore((state) => state.identity?.public_key);
  const [query, setQuery] = useState('');
  const results = useMemo(() => searchUsers(query, contacts, ownKey), [query, contacts, ownKey]);
  const tooShort = query.trim().length < MIN_USER_QUERY_LENGTH;

  const dialog = useModal({ onClose, label: 'Поиск пользователей' });
  return (
    <div className="dialog-backdrop search-backdrop" {...dialog.backdrop}>
      <div className="dialog-card user-search-card fade-in" {...dialog.card}>
        <div className="user-search-title">
          <h2 className="dialog-title">Поиск пользователей</h2>
          <button type="button" className="btn-icon" title="Закрыть" onClick={onClose} aria-label="Закрыть">
            <span aria-hidden="true">✕</span>
          </button>
        </div>
        <input
          autoFocus
          value={query}
          placeholder="Никнейм, @id или публичный ключ..."
          aria-label="Никнейм, @id или публичный ключ"
          onChange={(event) => setQuery(event.target.value)}
        />
        <div className="user-search-list">
          {tooShort ? (
            <div className="list-nothing centred">Введите минимум 2 символа для поиска</div>
          ) : results.length === 0 ? (
            <div className="list-nothing centred">Никого не найдено среди контактов и известных пиров</div>
          ) : (
            results.map((result) => (
              <div key={result.pk} className="user-search-row">
                <div className="user-search-avatar">
                  <BearLogo size={36} />
                </div>
                <div className="row-text">
                  <div className="user-search-nick">{result.nick}</div>
                  <div className="user-search-key">{result.pk.slice(0, 16)}…</div>
                </div>
                <span className="source-badge">контакт</span>
                <span className="user-search-known">✓ в контактах</span>
              </div>
            ))
          )}
        </div>
      </div>
    </div>
  );
}
