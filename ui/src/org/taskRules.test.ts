import { describe, expect, it } from 'vitest';
import type { OrgTask } from '../native/orgRecords';
import { createAppStore } from '../store/appStore';
import { createOrgSlice } from './orgSlice';
import { assigneeName, dueDay, dueMark, dueReminders, nextStatus, visibleTasks } from './taskRules';
import { createTaskSlice } from './taskSlice';

const task = (id: string, fields: Partial<OrgTask> = {}): OrgTask => ({
  id,
  channel_id: 'c1',
  title: `задача ${id}`,
  status: 'todo',
  priority: 'medium',
  creator_pk: 'me',
  ...fields,
});

// Noon of 17 December 2026, local time.
const now = new Date(2026, 11, 17, 12, 0);

describe('due dates', () => {
  it('reads the first ten characters as a local calendar day, whatever follows', () => {
    expect(dueDay({ due_date: '2026-12-17T23:30:00-05:00' })).toEqual(new Date(2026, 11, 17));
    expect(dueDay({ due_date: '2026-12-17' })).toEqual(new Date(2026, 11, 17));
    expect(dueDay({ due_date: null })).toBeNull();
    expect(dueDay({ due_date: 'soon' })).toBeNull();
  });

  it.each([
    ['2026-12-16', 'todo', 'overdue'],
    ['2026-12-17', 'in_progress', 'today'],
    ['2026-12-18', 'todo', 'later'],
    ['2026-12-17', 'done', 'later'],
    ['2026-12-01', 'done', 'later'],
    [null, 'todo', null],
  ] as const)('%s in %s is %s', (due, status, mark) => {
    expect(dueMark({ due_date: due, status }, now)).toBe(mark);
  });
});

describe('reminders', () => {
  const tasks = [
    task('late', { assignee_pk: 'me', due_date: '2026-12-16' }),
    task('today', { assignee_pk: 'me', due_date: '2026-12-17' }),
    task('done', { assignee_pk: 'me', due_date: '2026-12-17', status: 'done' }),
    task('other', { assignee_pk: 'you', due_date: '2026-12-16' }),
    task('elsewhere', { assignee_pk: 'me', due_date: '2026-12-16', channel_id: 'c2' }),
    task('later', { assignee_pk: 'me', due_date: '2026-12-18' }),
  ];

  it("reminds of the user's overdue and today's tasks of the channel only", () => {
    expect(dueReminders(tasks, 'c1', 'me', new Set(), now)).toEqual([
      { taskId: 'late', title: '⚠️ Просроченная задача', body: 'задача late' },
      { taskId: 'today', title: '📅 Задача на сегодня', body: 'задача today' },
    ]);
  });

  it('reminds of nothing already reminded of, nor without a key', () => {
    expect(dueReminders(tasks, 'c1', 'me', new Set(['late', 'today']), now)).toEqual([]);
    expect(dueReminders(tasks, 'c1', '', new Set(), now)).toEqual([]);
  });
});

describe('the board', () => {
  it.each([
    ['todo', 'in_progress'],
    ['in_progress', 'review'],
    ['review', 'done'],
    ['done', null],
  ] as const)('moves %s on to %s', (status, next) => {
    expect(nextStatus(status)).toBe(next);
  });

  it('filters by channel, case-blind search, mine and priority', () => {
    const tasks = [
      task('a', { title: 'Починить Крышу', priority: 'high' }),
      task('b', { title: 'крыша сарая', creator_pk: 'you', assignee_pk: 'me' }),
      task('c', { title: 'крыша дома', creator_pk: 'you' }),
      task('d', { title: 'крыша', channel_id: 'c2' }),
    ];
    const ids = (filter: Partial<Parameters<typeof visibleTasks>[1]>) =>
      visibleTasks(tasks, { channelId: 'c1', search: '', mineOnly: false, myKey: 'me', priority: 'all', ...filter }).map(
        (t) => t.id,
      );
    expect(ids({ search: 'КРЫШ' })).toEqual(['a', 'b', 'c']);
    expect(ids({ mineOnly: true })).toEqual(['a', 'b']);
    expect(ids({ priority: 'high' })).toEqual(['a']);
  });

  it('applies the live task updates: created appended once, updated replaced, deleted removed', () => {
    const store = createAppStore([createOrgSlice, createTaskSlice]);
    const state = () => store.getState();
    state().onWsTaskUpdate('org_task_created', task('a'));
    state().onWsTaskUpdate('org_task_created', task('b'));
    state().onWsTaskUpdate('org_task_created', task('a'));
    state().onWsTaskUpdate('org_task_updated', task('a', { status: 'review' }));
    state().onWsTaskUpdate('org_task_deleted', { task_id: 'b' });
    state().onWsTaskUpdate('org_task_updated', null);
    expect(state().orgTasks).toEqual([task('a', { status: 'review' })]);
  });
});

describe('the assignee’s name', () => {
  const members = [
    { user_pk: 'bear-key', nickname: 'Медведь' },
    { user_pk: 'fox-key', nickname: 'Лиса' },
  ];
  it.each([
    { task: { assignee_pk: 'fox-key', assignee_name: 'Лисичка' }, shown: 'Лисичка' },
    { task: { assignee_pk: 'fox-key' }, shown: 'Лиса' },
    { task: { assignee_pk: 'fox-key', assignee_name: null }, shown: 'Лиса' },
    { task: { assignee_pk: 'stranger-key' }, shown: '' },
    { task: { assignee_pk: null }, shown: '' },
    { task: {}, shown: '' },
  ])('$task reads as "$shown"', ({ task, shown }) => expect(assigneeName(task, members)).toBe(shown));
});
