// "✅ Задача из встречи": a task of the meeting's channel, made from the meeting.
import { useState } from 'react';
import type { OrgTaskPriority } from '../native/orgRecords';
import { PanelHead } from './MeetingSidePanel';

const PRIORITIES = [
  ['low', 'Низкий'],
  ['medium', 'Средний'],
  ['high', 'Высокий'],
  ['urgent', 'Срочно'],
] as const;

export interface NewMeetingTask {
  title: string;
  priority: OrgTaskPriority;
  due_date?: string;
  status: 'todo';
}

export function MeetingTaskDialog({ onCreate, onClose }: { onCreate(task: NewMeetingTask): Promise<unknown>; onClose(): void }) {
  const [title, setTitle] = useState('');
  const [priority, setPriority] = useState<OrgTaskPriority>('medium');
  const [dueDate, setDueDate] = useState('');
  const [busy, setBusy] = useState(false);
  const blank = title.trim() === '';

  const submit = async () => {
    if (blank || busy) return;
    setBusy(true);
    try {
      await onCreate({ title: title.trim(), priority, ...(dueDate ? { due_date: dueDate } : {}), status: 'todo' });
      setTitle('');
      setDueDate('');
      setPriority('medium');
      onClose();
    } catch {
      // The dialog stays as it was.
    } finally {
      setBusy(false);
    }
  };

  return (
    <div
      className="meeting-task-backdrop"
      onClick={onClose}
      style={{
        position: 'absolute',
        inset: 0,
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
        background: 'rgba(0,0,0,0.4)',
      }}
    >
      <div
        role="dialog"
        aria-label="Задача из встречи"
        onClick={(event) => event.stopPropagation()}
        style={{
          background: '#1f232b',
          borderRadius: 12,
          padding: 16,
          width: 320,
          display: 'flex',
          flexDirection: 'column',
          gap: 10,
          color: '#fff',
        }}
      >
        <PanelHead title="✅ Задача из встречи" onClose={onClose} padding="0" />
        <input
          autoFocus
          value={title}
          placeholder="Название задачи"
          onChange={(event) => setTitle(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') void submit();
          }}
        />
        <div style={{ display: 'flex', gap: 6 }}>
          {PRIORITIES.map(([value, label]) => (
            <button
              key={value}
              type="button"
              onClick={() => setPriority(value)}
              aria-pressed={priority === value}
              style={{
                flex: 1,
                borderRadius: 6,
                color: '#fff',
                background: priority === value ? 'rgba(185,20,33,0.5)' : 'transparent',
                border: `1px solid ${priority === value ? '#b91421' : 'rgba(255,255,255,0.2)'}`,
              }}
            >
              {label}
            </button>
          ))}
        </div>
        <input type="date" value={dueDate} onChange={(event) => setDueDate(event.target.value)} />
        <button type="button" disabled={blank || busy} onClick={() => void submit()} style={{ opacity: blank ? 0.4 : 1 }}>
          {busy ? '...' : 'Создать задачу'}
        </button>
      </div>
    </div>
  );
}
