import type { KeyboardEvent, RefObject } from 'react';
import './chat.css';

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
    <div className="chat-search-bar">
      <input
        ref={inputRef}
        value={query}
        placeholder="Поиск по сообщениям..."
        aria-label="Поиск по сообщениям"
        onChange={(event) => onQuery(event.target.value)}
        onKeyDown={onKeyDown}
        className="chat-search-input"
      />
      {matchCount > 0 ? (
        <span className="search-count">
          {current + 1} из {matchCount}
        </span>
      ) : query ? (
        <span className="search-count search-none">Не найдено</span>
      ) : null}
      <button type="button" className="chat-icon-button" title="Закрыть поиск" onClick={onClose} aria-label="Закрыть поиск">
        <span aria-hidden="true">×</span>
      </button>
    </div>
  );
}
