// The meeting window's side panels: the meeting chat and the private notes.
import { useEffect, useRef, type CSSProperties, type ReactNode } from 'react';

export interface MeetingChatMessage {
  id: number;
  from_pk: string;
  from_name: string;
  text: string;
  time: number;
}

const panelStyle: CSSProperties = {
  width: 260,
  borderLeft: '1px solid rgba(255,255,255,0.08)',
  background: '#12151a',
  display: 'flex',
  flexDirection: 'column',
  minHeight: 0,
};

// A panel's or dialog's title with its close button "✕".
export function PanelHead({ title, onClose, padding = '10px 12px' }: { title: string; onClose(): void; padding?: string }) {
  return (
    <div style={{ display: 'flex', alignItems: 'center', padding, color: '#fff', fontWeight: 600 }}>
      <span style={{ flex: 1 }}>{title}</span>
      <button
        type="button"
        title="Закрыть"
        onClick={onClose}
        style={{ background: 'none', border: 'none', color: '#aaa', cursor: 'pointer' }}
      >
        ✕
      </button>
    </div>
  );
}

function Panel({ className, children }: { className: string; children: ReactNode }) {
  return (
    <aside className={className} style={panelStyle}>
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
    <Panel className="meeting-chat">
      <PanelHead title="Чат встречи" onClose={onClose} />
      <div ref={list} style={{ flex: 1, overflowY: 'auto', padding: '0 12px', display: 'flex', flexDirection: 'column', gap: 8 }}>
        {messages.length === 0 ? <div style={{ fontSize: 12, color: '#888' }}>Напишите первое сообщение</div> : null}
        {messages.map((message) => {
          const own = message.from_pk === myKey;
          return (
            <div
              key={message.id}
              className="meeting-chat-message"
              style={{ alignSelf: own ? 'flex-end' : 'flex-start', maxWidth: 200 }}
            >
              {own ? null : <div style={{ fontSize: 11, color: '#aaa' }}>{message.from_name}</div>}
              <div
                style={{
                  background: own ? '#b91421' : '#23262d',
                  color: '#fff',
                  borderRadius: 8,
                  padding: '6px 8px',
                  fontSize: 13,
                  wordBreak: 'break-word',
                }}
              >
                {message.text}
              </div>
              <div style={{ fontSize: 10, color: '#777' }}>
                {new Date(message.time).toLocaleTimeString('ru-RU', { hour: '2-digit', minute: '2-digit' })}
              </div>
            </div>
          );
        })}
      </div>
      <div style={{ display: 'flex', gap: 6, padding: 12 }}>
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
          style={{ flex: 1, minWidth: 0 }}
        />
        <button
          type="button"
          title="Отправить"
          disabled={blank}
          onClick={onSend}
          style={{
            width: 36,
            height: 36,
            borderRadius: '50%',
            border: 'none',
            opacity: blank ? 0.4 : 1,
            cursor: blank ? 'default' : 'pointer',
          }}
        >
          ↑
        </button>
      </div>
    </Panel>
  );
}

export function MeetingNotes({ notes, onChange, onClose }: { notes: string; onChange(text: string): void; onClose(): void }) {
  return (
    <Panel className="meeting-notes">
      <PanelHead title="📝 Заметки встречи" onClose={onClose} />
      <div style={{ fontSize: 10, color: '#666', padding: '0 12px 6px' }}>Сохраняется автоматически</div>
      <textarea
        value={notes}
        placeholder="Пишите заметки здесь..."
        onChange={(event) => onChange(event.target.value)}
        style={{ flex: 1, minHeight: 200, margin: '0 12px 12px', resize: 'none' }}
      />
    </Panel>
  );
}
