// "✅ Задача из встречи": a task of the meeting's channel, made from the meeting.
import { useState } from 'react';
import { useModal } from '../kit/Modal';
import type { OrgTaskPriority } from '../native/orgRecords';
import { PanelHead } from './MeetingSidePanel';
import './meetings.css';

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

  const dialog = useModal({ onClose, label: 'Задача из встречи' });
  return (
    <div className="meeting-task-backdrop" {...dialog.backdrop}>
      <div className="meeting-task-card" {...dialog.card}>
        <PanelHead title="✅ Задача из встречи" onClose={onClose} inset />
        <input
          autoFocus
          value={title}
          placeholder="Название задачи"
          aria-label="Название задачи"
          onChange={(event) => setTitle(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') void submit();
          }}
        />
        <div className="meeting-task-buttons">
          {PRIORITIES.map(([value, label]) => (
            <button
              key={value}
              type="button"
              onClick={() => setPriority(value)}
              aria-pressed={priority === value}
              className="meeting-task-priority"
            >
              {label}
            </button>
          ))}
        </div>
        <input type="date" value={dueDate} onChange={(event) => setDueDate(event.target.value)} />
        <button
          type="button"
          disabled={blank || busy}
          onClick={() => void submit()}
          className={blank ? 'meeting-task-create blank' : 'meeting-task-create'}
        >
          {busy ? '...' : 'Создать задачу'}
        </button>
      </div>
    </div>
  );
}
