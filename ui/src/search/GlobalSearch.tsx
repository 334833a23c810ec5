// The search over the latest messages of every chat (mod+Shift+F). The messages
// it fetched stay cached while it is open; a run overtaken by a newer query, by
// a change of the chats or by the closing of the dialog writes nothing.
import { useEffect, useRef, useState } from 'react';
import { useModal } from '../kit/Modal';
import { getMessages } from '../native/commands';
import type { StoredMessage } from '../native/records';
import { useAppStore, useAppStoreApi } from '../store/StoreContext';
import { excerptOf, findResults, isSearchableQuery, resultChatName, type SearchResult } from './searchMatch';
import './search.css';

export const MESSAGES_PER_CHAT = 200;

const formatTime = (seconds: number) => new Date(seconds * 1000).toLocaleString('ru-RU');

export function GlobalSearch({ onClose }: { onClose(): void }) {
  const store = useAppStoreApi();
  const chats = useAppStore((state) => state.chats);
  const contacts = useAppStore((state) => state.contacts);
  const [query, setQuery] = useState('');
  const [results, setResults] = useState<SearchResult[]>([]);
  const [searching, setSearching] = useState(false);
  const cache = useRef(new Map<number, StoredMessage[]>());

  useEffect(() => {
    let overtaken = false;
    const run = async () => {
      if (!isSearchableQuery(query)) {
        setResults([]);
        setSearching(false);
        return;
      }
      setSearching(true);
      const fetched = new Map<number, StoredMessage[]>();
      for (const chat of chats) {
        if (cache.current.has(chat.id) || fetched.has(chat.id)) continue;
        const messages = await getMessages(chat.id, MESSAGES_PER_CHAT).catch(() => []);
        if (overtaken) return;
        fetched.set(chat.id, messages);
      }
      for (const [chatId, messages] of fetched) cache.current.set(chatId, messages);
      setResults(findResults(chats, cache.current, query));
      setSearching(false);
    };
    void run();
    return () => {
      overtaken = true;
    };
  }, [query, chats]);

  const open = (result: SearchResult) => {
    const state = store.getState();
    state.openTab(result.chat);
    state.loadMessages(result.chat.id).catch(() => {});
    onClose();
  };

  const dialog = useModal({ onClose, label: 'Поиск по всем чатам' });
  return (
    <div className="global-search-overlay" {...dialog.backdrop}>
      <div className="global-search-panel" {...dialog.card}>
        <div className="global-search-input-row">
          <input
            autoFocus
            value={query}
            placeholder="Поиск по всем чатам (мин. 2 символа)..."
            aria-label="Поиск по всем чатам"
            onChange={(event) => setQuery(event.target.value)}
          />
        </div>
        <div className="global-search-results">
          {searching ? <div className="global-search-note">Поиск…</div> : null}
          {!searching && isSearchableQuery(query) && results.length === 0 ? (
            <div className="global-search-note">Ничего не найдено</div>
          ) : null}
          {results.map((result) => (
            <button
              type="button"
              key={`${result.chat.id}:${result.message.id}`}
              className="global-search-result"
              onClick={() => open(result)}
            >
              <span className="global-search-chat">{resultChatName(result.chat, contacts)}</span>
              <span className="global-search-excerpt">…{excerptOf(result.message, query)}…</span>
              <span className="global-search-time">{formatTime(result.message.timestamp)}</span>
            </button>
          ))}
        </div>
        <div className="global-search-footer">Esc — закрыть · Enter в результате — открыть чат</div>
      </div>
    </div>
  );
}
