// The meeting window's side panels: the meeting chat and the private notes.
import { useEffect, useRef, type ReactNode } from 'react';
import './meetings.css';

export interface MeetingChatMessage {
  id: number;
  from_pk: string;
  from_name: string;
  text: string;
  time: number;
}

// A panel's or dialog's title with its close button "✕".
// A dialog's head sits in the dialog's own padding: `inset` gives it none.
export function PanelHead({ title, onClose, inset = false }: { title: string; onClose(): void; inset?: boolean }) {
  return (
    <div className={inset ? 'meeting-panel-head inset' : 'meeting-panel-head'}>
      <span className="meeting-panel-title">{title}</span>
      <button type="button" title="Закрыть" onClick={onClose} className="meeting-panel-close">
        ✕
      </button>
    </div>
  );
}

// A side panel is a region named by its title.
function Panel({ className, label, children }: { className: string; label: string; children: ReactNode }) {
  return (
    <aside className={`meeting-panel ${className}`} aria-label={label}>
      {children}
    </aside>
  );
}

export interface MeetingChatProps {
  myKey: string;
  messages: readonly MeetingChatMessage[];
  input: string;
  // Changes whenever the list should scroll to its end.
  scrollRequest: number;
  onInput(text: string): void;
  onSend(): void;
  onClose(): void;
}

export function MeetingChat({ myKey, messages, input, scrollRequest, onInput, onSend, onClose }: MeetingChatProps) {
  const list = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (scrollRequest === 0) return;
    const timer = setTimeout(() => list.current?.scrollTo({ top: list.current.scrollHeight, behavior: 'smooth' }), 50);
    return () => clearTimeout(timer);
  }, [scrollRequest]);
  const blank = input.trim() === '';
  return (
    <Panel className="meeting-chat" label="Чат встречи">
      <PanelHead title="Чат встречи" onClose={onClose} />
      <div ref={list} className="meeting-chat-lines">
        {messages.length === 0 ? <div className="meeting-chat-empty">Напишите первое сообщение</div> : null}
        {messages.map((message) => {
          const own = message.from_pk === myKey;
          return (
            <div key={message.id} className={own ? 'meeting-chat-message own' : 'meeting-chat-message'}>
              {own ? null : <div className="meeting-chat-sender">{message.from_name}</div>}
              <div className="meeting-chat-text">{message.text}</div>
              <div className="meeting-chat-time">
                {new Date(message.time).toLocaleTimeString('ru-RU', { hour: '2-digit', minute: '2-digit' })}
              </div>
            </div>
          );
        })}
      </div>
      <div className="meeting-chat-form">
        <input
          value={input}
          placeholder="Сообщение..."
          onChange={(event) => onInput(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter' && !event.shiftKey) {
              event.preventDefault();
              onSend();
            }
          }}
          className="meeting-chat-input"
        />
        <button
          type="button"
          title="Отправить"
          disabled={blank}
          onClick={onSend}
          className={blank ? 'meeting-chat-send blank' : 'meeting-chat-send'}
        >
          ↑
        </button>
      </div>
    </Panel>
  );
}

export function MeetingNotes({ notes, onChange, onClose }: { notes: string; onChange(text: string): void; onClose(): void }) {
  return (
    <Panel className="meeting-notes" label="Заметки встречи">
      <PanelHead title="📝 Заметки встречи" onClose={onClose} />
      <div className="meeting-notes-hint">Сохраняется автоматически</div>
      <textarea
        value={notes}
        placeholder="Пишите заметки здесь..."
        onChange={(event) => onChange(event.target.value)}
        className="meeting-notes-text"
      />
    </Panel>
  );
}
