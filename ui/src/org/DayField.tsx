// A date field that reads and writes the day in the page's order, "17.12.2026":
// the web view's own date field follows the desktop's locale, not the page's.
// It reports a day only once the text is one; leaving it with another text
// brings back the day it holds.
import { useEffect, useState } from 'react';
import { dayFromText, dayText } from './calendarRules';

export interface DayFieldProps {
  label: string;
  // "2026-12-17".
  day: string;
  onDay(day: string): void;
}

export function DayField({ label, day, onDay }: DayFieldProps) {
  const [text, setText] = useState(() => dayText(day));
  useEffect(() => setText((shown) => (dayFromText(shown) === day ? shown : dayText(day))), [day]);
  return (
    <input
      className="input"
      inputMode="numeric"
      placeholder="дд.мм.гггг"
      aria-label={label}
      maxLength={10}
      value={text}
      onChange={(event) => {
        setText(event.target.value);
        const chosen = dayFromText(event.target.value);
        if (chosen) onDay(chosen);
      }}
      onBlur={() => setText(dayText(day))}
    />
  );
}
