import { useState } from 'react';
import { Modal } from '../kit/Modal';
import type { NewCalendarEvent, OrgMember } from '../native/orgRecords';
import { eventTimes } from './calendarRules';
import { DayField } from './DayField';
import { refusalText } from './refusalText';

export interface NewCalendarEventDialogProps {
  members: readonly OrgMember[];
  // "2026-12-17": the chosen day, or today.
  defaultDate: string;
  // Rejects with the refusal, which the dialog shows; it stays open then.
  onCreate(payload: NewCalendarEvent): Promise<void>;
  onClose(): void;
}

interface WhenRowProps {
  label: string;
  allDay: boolean;
  date: string;
  time: string;
  onDate(date: string): void;
  onTime(time: string): void;
}

// A date, and unless the event is all-day its time.
function WhenRow({ label, allDay, date, time, onDate, onTime }: WhenRowProps) {
  return (
    <>
      <div className="calendar-field-label">{label}</div>
      <div className="calendar-when">
        <DayField label={`${label}: дата`} day={date} onDay={onDate} />
        {allDay ? null : (
          <input
            className="input"
            type="time"
            aria-label={`${label}: время`}
            value={time}
            onChange={(event) => onTime(event.target.value)}
          />
        )}
      </div>
    </>
  );
}

export function NewCalendarEventDialog({ members, defaultDate, onCreate, onClose }: NewCalendarEventDialogProps) {
  const [title, setTitle] = useState('');
  const [description, setDescription] = useState('');
  const [location, setLocation] = useState('');
  const [allDay, setAllDay] = useState(false);
  const [startDate, setStartDate] = useState(defaultDate);
  const [startTime, setStartTime] = useState('09:00');
  const [endDate, setEndDate] = useState(defaultDate);
  const [endTime, setEndTime] = useState('10:00');
  const [invited, setInvited] = useState<string[]>([]);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');

  const create = async () => {
    if (busy) return;
    if (!title.trim()) {
      setError('Введите название');
      return;
    }
    setError('');
    setBusy(true);
    try {
      await onCreate({
        title: title.trim(),
        description: description.trim(),
        location: location.trim(),
        is_all_day: allDay,
        ...eventTimes({ allDay, startDate, startTime, endDate, endTime }),
        attendee_pks: invited,
      });
    } catch (failure) {
      setError(refusalText(failure, 'Ошибка создания события'));
    } finally {
      setBusy(false);
    }
  };

  const toggle = (key: string, on: boolean) =>
    setInvited((keys) => (on ? [...keys.filter((listed) => listed !== key), key] : keys.filter((listed) => listed !== key)));

  return (
    <Modal
      onClose={onClose}
      dim="rgba(0,0,0,0.45)"
      layer={2000}
      className="org-dialog calendar-dialog new-event-dialog"
      label="Новое событие"
    >
      <div className="org-dialog-title">📅 Новое событие</div>
      <input
        className="input"
        autoFocus
        placeholder="Название *"
        aria-label="Название"
        value={title}
        onChange={(event) => setTitle(event.target.value)}
      />
      <textarea
        className="input calendar-description"
        placeholder="Описание (необязательно)"
        aria-label="Описание"
        value={description}
        onChange={(event) => setDescription(event.target.value)}
      />
      <input
        className="input"
        placeholder="📍 Место"
        aria-label="Место"
        value={location}
        onChange={(event) => setLocation(event.target.value)}
      />
      <label className="calendar-check">
        <input type="checkbox" checked={allDay} onChange={(event) => setAllDay(event.target.checked)} />
        Весь день
      </label>
      <WhenRow label="Начало" allDay={allDay} date={startDate} time={startTime} onDate={setStartDate} onTime={setStartTime} />
      <WhenRow label="Конец" allDay={allDay} date={endDate} time={endTime} onDate={setEndDate} onTime={setEndTime} />
      {members.length > 0 ? (
        <>
          <div className="calendar-field-label">Участники</div>
          <div className="calendar-invitees">
            {members.map((member) => (
              <label key={member.user_pk} className="calendar-check">
                <input
                  type="checkbox"
                  checked={invited.includes(member.user_pk)}
                  onChange={(event) => toggle(member.user_pk, event.target.checked)}
                />
                <bdi>{member.nickname}</bdi>
              </label>
            ))}
          </div>
        </>
      ) : null}
      {error ? <div className="calendar-error">{error}</div> : null}
      <div className="calendar-dialog-actions">
        <button type="button" onClick={onClose}>
          Отмена
        </button>
        <button type="button" className="btn-primary calendar-create" disabled={busy} onClick={() => void create()}>
          {busy ? '...' : 'Создать'}
        </button>
      </div>
    </Modal>
  );
}
