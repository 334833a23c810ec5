// The support conversation built from the desk's history: the user's tickets and
// the staff's replies, in the order of their times.
import type { SupportTicket } from '../native/records';

export interface SupportItem {
  id: string;
  text: string;
  fromUser: boolean;
  // The service's date-time text; for a message not yet confirmed, the local
  // time of sending as it is shown.
  time: string;
  status?: string;
  pending?: boolean;
}

export interface StatusLook {
  label: string;
  background: string;
  color: string;
  border: string;
}

const GREY: Omit<StatusLook, 'label'> = {
  background: 'rgba(128,128,128,0.15)',
  color: 'var(--text-muted)',
  border: 'rgba(128,128,128,0.2)',
};

const STATUSES: Record<string, StatusLook> = {
  open: { label: 'Открыт', background: 'rgba(231,76,60,0.15)', color: '#e74c3c', border: 'rgba(231,76,60,0.3)' },
  in_progress: { label: 'В работе', background: 'rgba(243,156,18,0.15)', color: '#e67e22', border: 'rgba(243,156,18,0.3)' },
  resolved: { label: 'Решён', background: 'rgba(39,174,96,0.15)', color: '#27ae60', border: 'rgba(39,174,96,0.3)' },
  closed: { label: 'Закрыт', ...GREY },
};

export const statusLook = (status: string): StatusLook =>
  Object.hasOwn(STATUSES, status) ? STATUSES[status] : { label: status, ...GREY };

const text = (value: unknown) => (typeof value === 'string' ? value : '');

// The items of a history answer and the ids of the replies in it; null when the
// answer is not a list.
export function supportItems(history: unknown): { items: SupportItem[]; replyIds: string[] } | null {
  if (!Array.isArray(history)) return null;
  const items: SupportItem[] = [];
  const replyIds: string[] = [];
  for (const ticket of history as SupportTicket[]) {
    if (!ticket || typeof ticket !== 'object') continue;
    items.push({
      id: `t-${String(ticket.id)}`,
      text: text(ticket.message),
      fromUser: true,
      time: text(ticket.created_at),
      status: text(ticket.status),
    });
    for (const reply of Array.isArray(ticket.replies) ? ticket.replies : []) {
      if (!reply || typeof reply !== 'object') continue;
      const replyId = String(reply.id);
      replyIds.push(replyId);
      items.push({ id: `r-${replyId}`, text: text(reply.message), fromUser: false, time: text(reply.created_at) });
    }
  }
  const collator = new Intl.Collator();
  // Array.prototype.sort is stable: equal times keep their order.
  items.sort((a, b) => collator.compare(a.time, b.time));
  return { items, replyIds };
}

// The status of the last ticket, in the shown order, that has one.
export function headerStatus(items: readonly SupportItem[]): string | undefined {
  for (let index = items.length - 1; index >= 0; index -= 1) {
    const { fromUser, status } = items[index];
    if (fromUser && status) return status;
  }
  return undefined;
}

export function itemTime(time: string): string {
  const date = new Date(time);
  if (Number.isNaN(date.getTime())) return '';
  return date.toLocaleTimeString('ru', { hour: '2-digit', minute: '2-digit' });
}
