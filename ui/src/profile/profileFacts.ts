// The pure parts of the contact card: its presence line, the seven-day activity
// counts and the bars of the chart.
import type { Contact, StoredMessage } from '../native/records';

const DAY_MS = 86_400_000;
export const ACTIVITY_DAYS = 7;

export const contactDisplayName = (contact: Contact) => contact.local_alias ?? contact.nickname;

export function presenceLine(contact: Contact, nowSeconds: number): string {
  if (contact.status === 'online') return 'В сети';
  if (!contact.last_seen) return 'не в сети';
  const elapsed = Math.floor(nowSeconds - contact.last_seen);
  if (elapsed < 60) return 'был(а) в сети только что';
  if (elapsed < 3_600) return `был(а) в сети ${Math.floor(elapsed / 60)} мин назад`;
  if (elapsed < 86_400) return `был(а) в сети ${Math.floor(elapsed / 3_600)} ч назад`;
  return `был(а) в сети ${Math.floor(elapsed / 86_400)} д назад`;
}

// Messages per UTC day over the last seven days, oldest first, today last.
export function activityCounts(messages: readonly StoredMessage[], nowMs: number): number[] {
  const counts = new Array<number>(ACTIVITY_DAYS).fill(0);
  const today = Math.floor(nowMs / DAY_MS);
  for (const message of messages) {
    const daysAgo = today - Math.floor((message.timestamp * 1000) / DAY_MS);
    if (daysAgo >= 0 && daysAgo < ACTIVITY_DAYS) counts[ACTIVITY_DAYS - 1 - daysAgo] += 1;
  }
  return counts;
}

export interface ActivityBar {
  count: number;
  // Height in whole per cent of the bar's area.
  heightPercent: number;
  opacity: number;
}

// A day with messages gets at least 8 % of the busiest day's height.
export function activityBars(days: readonly number[]): ActivityBar[] {
  const most = Math.max(1, ...days);
  return days.map((count) => {
    if (count <= 0) return { count, heightPercent: 0, opacity: 0.3 };
    const share = Math.max(count / most, 0.08);
    return { count, heightPercent: Math.round(100 * share), opacity: 0.75 + (0.25 * count) / most };
  });
}
