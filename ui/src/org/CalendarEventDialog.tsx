import { useState } from 'react';
import { Modal } from '../kit/Modal';
import { ConfirmDialog, type Confirmation } from '../kit/ConfirmDialog';
import type { CalendarEvent, OrgMember } from '../native/orgRecords';
import { refusalText } from './refusalText';
import { answerOf, eventDateText, eventTimesText, RSVP_CHOICES } from './calendarRules';

export interface CalendarEventDialogProps {
  event: CalendarEvent;
  myKey: string;
  // An attendee among them is shown by nickname, any other by the start of the key.
  members: readonly OrgMember[];
  // Each rejects with the refusal, which the dialog shows; it stays open then.
  onAnswer(status: string): Promise<void>;
  onDelete(): Promise<void>;
  onClose(): void;
}

export function CalendarEventDialog({ event, myKey, members, onAnswer, onDelete, onClose }: CalendarEventDialogProps) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const [confirmation, setConfirmation] = useState<Confirmation | null>(null);
  const attendees = event.attendees ?? [];
  const mine = answerOf(event.my_status);

  const act = async (action: () => Promise<void>, fallback: string) => {
    setBusy(true);
    setError('');
    try {
      await action();
    } catch (failure) {
      setError(refusalText(failure, fallback));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Modal
      onClose={onClose}
      dim="rgba(0,0,0,0.45)"
      layer={2000}
      className="org-dialog calendar-dialog event-dialog"
      label={event.title}
    >
      <button type="button" className="calendar-close" title="Закрыть" onClick={onClose} aria-label="Закрыть">
        <span aria-hidden="true">✕</span>
      </button>
      <div className="calendar-event-title">{event.title}</div>
      <div className="calendar-event-when">
        {event.is_all_day ? '📅 Весь день' : `🕐 ${eventTimesText(event)}`} · {eventDateText(event)}
      </div>
      {event.location ? <div>📍 {event.location}</div> : null}
      {event.description ? <div className="calendar-event-description">{event.description}</div> : null}
      <div className="calendar-field-label">Участники ({attendees.length})</div>
      <div className="calendar-attendees">
        {attendees.map((attendee) => {
          const answer = answerOf(attendee.status);
          const nickname = members.find((member) => member.user_pk === attendee.user_pk)?.nickname;
          return (
            <div key={attendee.user_pk} className="calendar-attendee" data-attendee={attendee.user_pk}>
              <span style={{ color: answer.colour }}>{answer.icon}</span>
              {nickname ? (
                <bdi className="calendar-attendee-name">{nickname}</bdi>
              ) : (
                <span className="calendar-attendee-key">{attendee.user_pk.slice(0, 14)}…</span>
              )}
            </div>
          );
        })}
      </div>
      <div className="calendar-my-answer">
        Ваш статус:{' '}
        <b style={{ color: mine.colour }} data-status={event.my_status ?? 'none'}>
          {mine.label}
        </b>
      </div>
      <div className="calendar-rsvp">
        {RSVP_CHOICES.map((choice) => (
          <button
            key={choice.status}
            type="button"
            disabled={busy}
            style={{ background: choice.colour }}
            onClick={() => void act(() => onAnswer(choice.status), 'Ошибка ответа')}
          >
            {choice.label}
          </button>
        ))}
      </div>
      {event.creator_pk === myKey ? (
        <button
          type="button"
          className="calendar-delete"
          disabled={busy}
          onClick={() => setConfirmation({ text: 'Удалить событие?', action: () => void act(onDelete, 'Ошибка удаления') })}
        >
          🗑 Удалить
        </button>
      ) : null}
      {error ? <div className="calendar-error">{error}</div> : null}
      {confirmation ? <ConfirmDialog confirmation={confirmation} layer={2100} onClose={() => setConfirmation(null)} /> : null}
    </Modal>
  );
}
