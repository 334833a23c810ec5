import type { KeyboardEvent, RefObject } from 'react';

export interface ChatSearchBarProps {
  query: string;
  matchCount: number;
  current: number;
  inputRef: RefObject<HTMLInputElement | null>;
  onQuery(query: string): void;
  onStep(step: 1 | -1): void;
  onClose(): void;
}

export function ChatSearchBar({ query, matchCount, current, inputRef, onQuery, onStep, onClose }: ChatSearchBarProps) {
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      onStep(event.shiftKey ? -1 : 1);
    } else if (event.key === 'Escape') {
      event.preventDefault();
      onClose();
    }
  };
  return (
    <div
      className="chat-search-bar"
      style={{ display: 'flex', alignItems: 'center', gap: 8, padding: '6px 14px', borderBottom: '1px solid var(--divider)' }}
    >
      <input
        ref={inputRef}
        value={query}
        placeholder="Поиск по сообщениям..."
        onChange={(event) => onQuery(event.target.value)}
        onKeyDown={onKeyDown}
        style={{
          flex: 1,
          background: 'var(--input-bg)',
          color: 'var(--text-primary)',
          border: '1px solid var(--input-border)',
          padding: '4px 8px',
        }}
      />
      {matchCount > 0 ? (
        <span className="search-count" style={{ fontSize: 12, color: 'var(--text-secondary)' }}>
          {current + 1} из {matchCount}
        </span>
      ) : query ? (
        <span className="search-count" style={{ fontSize: 12, color: 'var(--busy)' }}>
          Не найдено
        </span>
      ) : null}
      <button type="button" className="chat-icon-button" title="Закрыть поиск" onClick={onClose}>
        ×
      </button>
    </div>
  );
}
