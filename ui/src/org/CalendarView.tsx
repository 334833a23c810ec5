import { useEffect, useState } from 'react';
import type { CalendarEvent, NewCalendarEvent } from '../native/orgRecords';
import { useAppStore } from '../store/StoreContext';
import { CalendarEventDialog } from './CalendarEventDialog';
import {
  answerOf,
  dayKey,
  eventsOnDay,
  eventTimesText,
  longDayText,
  monthGrid,
  monthRange,
  MONTH_NAMES,
  shiftMonth,
  timeText,
  WEEKDAY_HEADS,
  type Month,
} from './calendarRules';
import { NewCalendarEventDialog } from './NewCalendarEventDialog';
import './calendar.css';

const DOTS_SHOWN = 3;
const CHIPS_SHOWN = 2;

function thisMonth(): Month {
  const now = new Date();
  return { year: now.getFullYear(), month: now.getMonth() };
}

function EventCard({ event, onOpen }: { event: CalendarEvent; onOpen(): void }) {
  const answer = answerOf(event.my_status);
  return (
    <button type="button" className="calendar-card" data-event={event.id} onClick={onOpen}>
      <div className="calendar-card-title">{event.title}</div>
      <div className="calendar-card-when">
        {event.is_all_day ? 'Весь день' : eventTimesText(event)}
        {event.location ? ` · 📍 ${event.location}` : ''}
      </div>
      <div className="calendar-card-answer">
        <span style={{ color: answer.colour }}>{answer.label}</span> · {(event.attendees ?? []).length} участн.
      </div>
    </button>
  );
}

// The active organisation's calendar: a month grid, the chosen day's events and
// the dialogs to create an event and to answer one.
export function CalendarView() {
  const org = useAppStore((state) => state.activeOrg);
  const members = useAppStore((state) => state.orgMembers);
  const allEvents = useAppStore((state) => state.calendarEvents);
  const myKey = useAppStore((state) => state.identity?.public_key ?? '');
  const loadOrgCalendar = useAppStore((state) => state.loadOrgCalendar);
  const createOrgCalendarEvent = useAppStore((state) => state.createOrgCalendarEvent);
  const deleteOrgCalendarEvent = useAppStore((state) => state.deleteOrgCalendarEvent);
  const rsvpOrgCalendarEvent = useAppStore((state) => state.rsvpOrgCalendarEvent);
  const [shown, setShown] = useState<Month>(thisMonth);
  const [chosenDay, setChosenDay] = useState<number | null>(null);
  const [creating, setCreating] = useState(false);
  const [openEventId, setOpenEventId] = useState<string | null>(null);
  const orgId = org?.id;

  useEffect(() => {
    if (!orgId) return;
    const { from, to } = monthRange(shown);
    // A failed load leaves the grid as it was.
    loadOrgCalendar(orgId, from, to).catch(() => {});
  }, [orgId, shown, loadOrgCalendar]);

  if (!org) return null;

  const events = allEvents.filter((event) => event.org_id === org.id);
  const openEvent = events.find((event) => event.id === openEventId) ?? null;
  const today = new Date();
  const isToday = (day: number) =>
    shown.year === today.getFullYear() && shown.month === today.getMonth() && day === today.getDate();
  const move = (by: number) => {
    setShown(shiftMonth(shown, by));
    setChosenDay(null);
  };
  const dayEvents = chosenDay === null ? [] : eventsOnDay(events, shown.year, shown.month, chosenDay);
  const defaultDate =
    chosenDay === null
      ? dayKey(today.getFullYear(), today.getMonth(), today.getDate())
      : dayKey(shown.year, shown.month, chosenDay);

  const create = async (payload: NewCalendarEvent) => {
    await createOrgCalendarEvent(org.id, payload);
    setCreating(false);
  };

  return (
    <div className="calendar-view">
      <div className="calendar-main">
        <div className="calendar-header">
          <button type="button" title="Предыдущий месяц" onClick={() => move(-1)} aria-label="Предыдущий месяц">
            <span aria-hidden="true">‹</span>
          </button>
          <span className="calendar-month">
            {MONTH_NAMES[shown.month]} {shown.year}
          </span>
          <button type="button" title="Следующий месяц" onClick={() => move(1)} aria-label="Следующий месяц">
            <span aria-hidden="true">›</span>
          </button>
          <button type="button" className="btn-primary calendar-new" onClick={() => setCreating(true)}>
            + Событие
          </button>
        </div>
        <div className="calendar-weekdays">
          {WEEKDAY_HEADS.map((head) => (
            <div key={head}>{head}</div>
          ))}
        </div>
        <div className="calendar-grid">
          {monthGrid(shown).map((day, index) => {
            if (day === null) return <div key={`empty-${index}`} className="calendar-cell empty" />;
            const onDay = eventsOnDay(events, shown.year, shown.month, day);
            const weekend = index % 7 >= 5;
            return (
              <div
                key={day}
                className={`calendar-cell${chosenDay === day ? ' chosen' : ''}`}
                data-day={day}
                onClick={() => setChosenDay(chosenDay === day ? null : day)}
              >
                <span className={`calendar-day${isToday(day) ? ' today' : ''}${weekend ? ' weekend' : ''}`}>{day}</span>
                <div className="calendar-dots">
                  {onDay.slice(0, DOTS_SHOWN).map((event) => (
                    <span key={event.id} className="calendar-dot" title={event.title} />
                  ))}
                  {onDay.length > DOTS_SHOWN ? <span className="calendar-more">+{onDay.length - DOTS_SHOWN}</span> : null}
                </div>
                {onDay.slice(0, CHIPS_SHOWN).map((event) => (
                  <div
                    key={event.id}
                    className="calendar-chip"
                    data-event={event.id}
                    onClick={(click) => {
                      click.stopPropagation();
                      setOpenEventId(event.id);
                    }}
                  >
                    {event.is_all_day ? '' : `${timeText(event.start_at)} `}
                    {event.title}
                  </div>
                ))}
              </div>
            );
          })}
        </div>
      </div>
      {chosenDay !== null ? (
        <div className="calendar-side">
          <div className="calendar-side-date">{longDayText(new Date(shown.year, shown.month, chosenDay))}</div>
          {dayEvents.length === 0 ? <div className="calendar-none">Нет событий</div> : null}
          {dayEvents.map((event) => (
            <EventCard key={event.id} event={event} onOpen={() => setOpenEventId(event.id)} />
          ))}
          <button type="button" className="calendar-add" onClick={() => setCreating(true)}>
            + Добавить событие
          </button>
        </div>
      ) : null}
      {creating ? (
        <NewCalendarEventDialog
          members={members}
          defaultDate={defaultDate}
          onCreate={create}
          onClose={() => setCreating(false)}
        />
      ) : null}
      {openEvent ? (
        <CalendarEventDialog
          event={openEvent}
          myKey={myKey}
          members={members}
          onAnswer={async (status) => {
            await rsvpOrgCalendarEvent(org.id, openEvent.id, status);
            setOpenEventId(null);
          }}
          onDelete={async () => {
            await deleteOrgCalendarEvent(org.id, openEvent.id);
            setOpenEventId(null);
          }}
          onClose={() => setOpenEventId(null)}
        />
      ) : null}
    </div>
  );
}
