// The board's pure rules: its columns, the visible tasks, due dates, reminders and names.
import type { OrgMember, OrgTask, OrgTaskPriority, OrgTaskStatus } from '../native/orgRecords';

export const TASK_COLUMNS: ReadonlyArray<{ status: OrgTaskStatus; label: string; colour: string; moveLabel: string }> = [
  { status: 'todo', label: 'К выполнению', colour: '#6b7280', moveLabel: '' },
  { status: 'in_progress', label: 'В работе', colour: '#3b82f6', moveLabel: 'В работе →' },
  { status: 'review', label: 'На проверке', colour: '#f59e0b', moveLabel: 'На проверке →' },
  { status: 'done', label: 'Готово', colour: '#22c55e', moveLabel: '✓ Готово' },
];

export const TASK_PRIORITIES: ReadonlyArray<{ priority: OrgTaskPriority; label: string; colour: string }> = [
  { priority: 'low', label: 'Низкий', colour: '#6b7280' },
  { priority: 'medium', label: 'Средний', colour: '#3b82f6' },
  { priority: 'high', label: 'Высокий', colour: '#f59e0b' },
  { priority: 'urgent', label: 'Срочно', colour: '#ef4444' },
];

export function nextStatus(status: OrgTaskStatus): OrgTaskStatus | null {
  const index = TASK_COLUMNS.findIndex((column) => column.status === status);
  return index >= 0 && index < TASK_COLUMNS.length - 1 ? TASK_COLUMNS[index + 1].status : null;
}

export interface TaskFilter {
  channelId: string;
  search: string;
  mineOnly: boolean;
  myKey: string;
  priority: OrgTaskPriority | 'all';
}

export function visibleTasks(tasks: readonly OrgTask[], filter: TaskFilter): OrgTask[] {
  const wanted = filter.search.toLowerCase();
  return tasks.filter(
    (task) =>
      task.channel_id === filter.channelId &&
      (!wanted || task.title.toLowerCase().includes(wanted)) &&
      (!filter.mineOnly || task.assignee_pk === filter.myKey || task.creator_pk === filter.myKey) &&
      (filter.priority === 'all' || task.priority === filter.priority),
  );
}

// A due date's calendar day, read as a local date without any time-zone shift;
// null when the task has none or it cannot be read.
export function dueDay(task: Pick<OrgTask, 'due_date'>): Date | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})/.exec(task.due_date ?? '');
  if (!match) return null;
  return new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
}

export type DueMark = 'overdue' | 'today' | 'later' | null;

const startOfDay = (moment: Date) => new Date(moment.getFullYear(), moment.getMonth(), moment.getDate());

// Overdue and due-today apply only to tasks not done; a done task keeps its date.
export function dueMark(task: Pick<OrgTask, 'due_date' | 'status'>, now: Date): DueMark {
  const day = dueDay(task);
  if (!day) return null;
  if (task.status === 'done') return 'later';
  const today = startOfDay(now).getTime();
  if (day.getTime() < today) return 'overdue';
  return day.getTime() === today ? 'today' : 'later';
}

export const dueDateText = (day: Date) => day.toLocaleDateString('ru-RU', { day: '2-digit', month: '2-digit', year: 'numeric' });

export interface TaskReminder {
  taskId: string;
  title: string;
  body: string;
}

// The reminders due for the user's tasks of the channel that were not reminded of yet.
export function dueReminders(
  tasks: readonly OrgTask[],
  channelId: string,
  myKey: string,
  notified: ReadonlySet<string>,
  now: Date,
): TaskReminder[] {
  if (!myKey) return [];
  return tasks.flatMap((task) => {
    if (task.channel_id !== channelId || task.assignee_pk !== myKey || notified.has(task.id)) return [];
    const mark = dueMark(task, now);
    if (mark === 'overdue') return [{ taskId: task.id, title: '⚠️ Просроченная задача', body: task.title }];
    if (mark === 'today') return [{ taskId: task.id, title: '📅 Задача на сегодня', body: task.title }];
    return [];
  });
}

// The assignee's name: the task's own when the service sent it, else the
// member's nickname by key (a service may leave the name out), else none.
export function assigneeName(
  task: Pick<OrgTask, 'assignee_pk' | 'assignee_name'>,
  members: readonly Pick<OrgMember, 'user_pk' | 'nickname'>[],
): string {
  if (task.assignee_name) return task.assignee_name;
  if (!task.assignee_pk) return '';
  return members.find((member) => member.user_pk === task.assignee_pk)?.nickname ?? '';
}
